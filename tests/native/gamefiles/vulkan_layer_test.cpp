/*
 * Tests the helpers that detect, copy and remove the two layer files, d3d12.dll and d3d12core.dll,
 * between a layer folder and a game folder. Each test gets its own tree under the system temp
 * folder, named after the test: the layer folder is root/launcher/vkd3d and the game folder is the
 * root itself. TearDown deletes the tree afterwards. Files are written and read as raw bytes, so
 * content comparisons are exact. The cleanup tests show that a file beside the game counts as a
 * copy when its size matches the layer file, whatever its content.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "gamefiles/vulkan_layer.hpp"

namespace fs = std::filesystem;

namespace {
class VulkanLayerFiles : public testing::Test {
protected:
    // Removing the tree before creating it clears anything left by an earlier aborted run, so
    // every test starts from empty folders.
    void SetUp() override
    {
        root = fs::temp_directory_path() /
               (std::string("vandrels-vkd3d-") + testing::UnitTest::GetInstance()->current_test_info()->name());
        layer = root / "launcher" / "vkd3d";
        // The game folder is the root, so the layer folder lies inside it and
        // create_directories(game) has nothing left to create.
        game = root;
        fs::remove_all(root);
        fs::create_directories(layer);
        fs::create_directories(game);
    }
    void TearDown() override { fs::remove_all(root); }

    // The temporary stream is flushed and closed at the end of the full expression, so a read
    // right afterwards sees every byte.
    static void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    static std::string read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file; a missing file gives an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path root;
    fs::path layer;
    fs::path game;
};

TEST_F(VulkanLayerFiles, PresentOnlyWithBothFiles)
{
    EXPECT_FALSE(vkd3d_files_present(layer));
    write(layer / "d3d12core.dll", "core");
    EXPECT_FALSE(vkd3d_files_present(layer));
    fs::create_directory(layer / "d3d12.dll");  // a folder of that name is no layer file
    EXPECT_FALSE(vkd3d_files_present(layer));
    fs::remove(layer / "d3d12.dll");
    write(layer / "d3d12.dll", "d3d12");
    EXPECT_TRUE(vkd3d_files_present(layer));
    // A folder that does not exist counts as no layer rather than an error.
    EXPECT_FALSE(vkd3d_files_present(root / "missing"));
}

TEST_F(VulkanLayerFiles, CopiesReplaceFilesBesideTheGame)
{
    write(layer / "d3d12.dll", "new d3d12");
    write(layer / "d3d12core.dll", "new core");
    write(game / "d3d12.dll", "old");
    ASSERT_TRUE(copy_vkd3d_files(layer, game));
    EXPECT_EQ(read(game / "d3d12.dll"), "new d3d12");
    EXPECT_EQ(read(game / "d3d12core.dll"), "new core");
}

TEST_F(VulkanLayerFiles, ReplacingCopyOverALongerFileLeavesOnlyTheNewBytes)
{
    write(layer / "d3d12.dll", "short");
    write(game / "d3d12.dll", "a much longer previous file");
    // Checks truncation: "short" is 5 bytes against the 27 of the old file, so any leftover tail
    // would show in the read.
    ASSERT_TRUE(copy_file_replacing(layer / "d3d12.dll", game / "d3d12.dll"));
    EXPECT_EQ(read(game / "d3d12.dll"), "short");
    EXPECT_FALSE(copy_file_replacing(layer / "missing.dll", game / "d3d12.dll"));
    EXPECT_EQ(read(game / "d3d12.dll"), "short") << "a missing source must not empty the target";
}

TEST_F(VulkanLayerFiles, CopyFailsWhenAFileIsMissing)
{
    write(layer / "d3d12.dll", "d3d12");
    // Only d3d12core.dll is absent from the layer, and that alone makes the copy report failure.
    EXPECT_FALSE(copy_vkd3d_files(layer, game));
}

TEST_F(VulkanLayerFiles, CleanUpRemovesOnlySameSizeCopies)
{
    write(layer / "d3d12.dll", "12345");
    write(layer / "d3d12core.dll", "core!");
    write(game / "d3d12.dll", "player's own, longer");  // another size: not ours
    write(game / "d3d12core.dll", "abcde");              // same size: our copy
    // Both layer files are 5 bytes. The game's d3d12.dll is 20 bytes and stays; its d3d12core.dll
    // is 5 bytes with different content and goes.
    remove_vkd3d_copies(layer, game);
    EXPECT_TRUE(fs::exists(game / "d3d12.dll"));
    EXPECT_FALSE(fs::exists(game / "d3d12core.dll"));
    EXPECT_TRUE(vkd3d_files_present(layer));
}

TEST_F(VulkanLayerFiles, CleanUpWithoutInstalledLayerKeepsEverything)
{
    write(game / "d3d12.dll", "12345");
    // Without layer files there are no sizes to compare, so even a 5-byte d3d12.dll beside the
    // game stays.
    remove_vkd3d_copies(layer, game);
    EXPECT_TRUE(fs::exists(game / "d3d12.dll"));
}
}  // namespace
