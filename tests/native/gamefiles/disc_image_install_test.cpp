// The portable steps of installing a disc image and of the layer copy: the copy to a
// temporary name, its failures, putting an image in place, the progress text and the check.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "disc_image_maker.hpp"
#include "gamefiles/disc_image_install.hpp"
#include "gamefiles/file_copy.hpp"
#include "gamefiles/leftovers.hpp"
#include "gamefiles/paths.hpp"
#include "screens/pages.hpp"
#include "shell/launcher_state.hpp"
#include "shell/status_line.hpp"
#include "gamefiles/vulkan_layer.hpp"

namespace fs = std::filesystem;

namespace {

// Tests the portable install steps against real files in a scratch folder. Each fixture test gets
// a folder under the system temp directory, named after the test and holding an "assets"
// subfolder. The folder is emptied before the test and removed after it. The helpers write and
// read whole files in binary and list a folder's names in sorted order. The two plain TESTs work
// only on an in-memory LauncherState and the progress and status text it yields.
class Folder : public testing::Test {
protected:
    void SetUp() override
    {
        // The test's own name keeps tests from sharing files, and remove_all first clears anything
        // an earlier run of the same test left behind.
        root = fs::temp_directory_path() /
               (std::string("vandrels-install-") + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "assets");
    }
    void TearDown() override { fs::remove_all(root); }
    // The temporary stream is destroyed at the end of the statement, so the bytes are flushed and
    // the file closed before the next line reads or copies it.
    static void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    static std::string read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> names(const fs::path& folder)
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename().string());
        // directory_iterator promises no order, so sorting lets each expected list be written in a
        // fixed order.
        std::sort(found.begin(), found.end());
        return found;
    }
    fs::path root;
};

TEST_F(Folder, CopyWritesTheWholeFileAndReportsItsProgress)
{
    // Two full chunks plus 12345 bytes, so the copy must handle a final short chunk. The formula
    // varies every byte (i = 4096 gives char(28672 + 1)), so a chunk written at the wrong place
    // would not compare equal.
    std::string bytes(copy_chunk_size * 2 + 12345, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + i / 4096);
    write(root / "source.iso", bytes);
    // The stale target is 999 bytes longer than the source, so the equality check below passes
    // only if the copy truncates rather than overwriting in place.
    write(root / "copy.part", std::string(bytes.size() + 999, 'x'));  // left by a killed launcher
    CopyProgress progress;
    EXPECT_EQ(copy_file_to(root / "source.iso", root / "copy.part", &progress), CopyResult::copied);
    EXPECT_EQ(read(root / "copy.part"), bytes);
    EXPECT_EQ(progress.copied.load(), bytes.size());
    EXPECT_EQ(progress.total.load(), bytes.size());
}

TEST_F(Folder, ACancelledOrFailedCopyLeavesNoFile)
{
    // The cancel flag is set before the call, so the copy must stop on its first check and remove
    // the partial target it opened.
    write(root / "source.iso", std::string(3 << 20, 'x'));
    CopyProgress cancelled;
    cancelled.cancel = true;
    EXPECT_EQ(copy_file_to(root / "source.iso", root / "copy.part", &cancelled), CopyResult::cancelled);
    EXPECT_FALSE(fs::exists(root / "copy.part"));

    // Three failures follow: a missing source, a target in a folder that does not exist, and a
    // folder given as the source; none may leave copy.part behind.
    EXPECT_EQ(copy_file_to(root / "missing.iso", root / "copy.part"), CopyResult::failed);
    EXPECT_FALSE(fs::exists(root / "copy.part"));
    EXPECT_EQ(copy_file_to(root / "source.iso", root / "no-such-folder" / "copy.part"), CopyResult::failed);
    EXPECT_EQ(copy_file_to(root, root / "copy.part"), CopyResult::failed) << "a folder is no file to copy";
    EXPECT_FALSE(fs::exists(root / "copy.part"));
}

TEST_F(Folder, ASourceWhoseSizeChangesWhileReadFailsTheCopy)
{
    // The system reports a size of 0 for this file but reads give its text: what arrives is
    // not what was there when the copy began.
    ASSERT_EQ(fs::file_size("/proc/self/status"), 0u);
    // The mismatch between the reported size and the bytes read must count as a failure and remove
    // the partial copy.
    EXPECT_EQ(copy_file_to("/proc/self/status", root / "copy.part"), CopyResult::failed);
    EXPECT_FALSE(fs::exists(root / "copy.part"));
}

TEST_F(Folder, ReplacingCopyKeepsOneFileIntactAndTheTargetUntilTheCopyIsWhole)
{
    const fs::path layer = root / "vkd3d";
    fs::create_directories(layer);
    write(layer / "d3d12.dll", "installed d3d12");
    write(layer / "d3d12core.dll", "installed core");
    // Choosing the installed files themselves: nothing to do, nothing emptied.
    EXPECT_EQ(replace_with_copy(layer / "d3d12.dll", layer / "d3d12.dll"), CopyResult::same_file);
    // copy_vkd3d_files from a folder to itself must succeed without touching either file, as the
    // two reads check.
    EXPECT_TRUE(copy_vkd3d_files(layer, layer));
    EXPECT_EQ(read(layer / "d3d12.dll"), "installed d3d12");
    EXPECT_EQ(read(layer / "d3d12core.dll"), "installed core");
    // A hard link is a second name for the same file, so same_file has to come from the files'
    // identity and not from comparing path text.
    fs::create_hard_link(layer / "d3d12.dll", root / "linked.dll");
    EXPECT_EQ(replace_with_copy(root / "linked.dll", layer / "d3d12.dll"), CopyResult::same_file);

    // A failing copy leaves the target as it was and no temporary file.
    EXPECT_EQ(replace_with_copy(root / "missing.dll", layer / "d3d12.dll"), CopyResult::failed);
    EXPECT_EQ(read(layer / "d3d12.dll"), "installed d3d12");
    // Only the two original names remain, so the failed copy left no temporary file in the layer
    // folder.
    EXPECT_EQ(names(layer), (std::vector<std::string>{"d3d12.dll", "d3d12core.dll"}));

    write(root / "new.dll", "new");
    // The target is not rewritten in place: linked.dll still shares the old file and keeps its
    // bytes, while d3d12.dll now names the new one.
    EXPECT_EQ(replace_with_copy(root / "new.dll", layer / "d3d12.dll"), CopyResult::copied);
    EXPECT_EQ(read(layer / "d3d12.dll"), "new");
    EXPECT_EQ(read(root / "linked.dll"), "installed d3d12") << "the old file's other name keeps its bytes";
    EXPECT_EQ(names(layer), (std::vector<std::string>{"d3d12.dll", "d3d12core.dll"}));
}

TEST_F(Folder, PlacingAnImageRemovesEveryIsoAndRenamesTheWaitingOne)
{
    const fs::path assets = root / "assets";
    write(assets / "Old.ISO", "old image");
    write(assets / "small.iso", "tiny");
    write(assets / "notes.txt", "kept");
    write(assets / "New.iso.part", "new image");
    // The temporary name appends ".part" to the whole file name, extension included.
    EXPECT_EQ(copy_temp_path(assets / "New.iso"), assets / "New.iso.part");
    ASSERT_TRUE(place_disc_image(assets / "New.iso.part", assets / "New.iso"));
    // Old.ISO goes despite its upper-case extension and small.iso goes despite its size; notes.txt
    // stays and the .part name is gone.
    EXPECT_EQ(names(assets), (std::vector<std::string>{"New.iso", "notes.txt"}));
    EXPECT_EQ(read(assets / "New.iso"), "new image");

    // A non-.iso file chosen through "All files" replaces a file of its name, and the images go.
    write(assets / "notes.txt.part", "chosen");
    ASSERT_TRUE(place_disc_image(assets / "notes.txt.part", assets / "notes.txt"));
    EXPECT_EQ(names(assets), (std::vector<std::string>{"notes.txt"}));
    EXPECT_EQ(read(assets / "notes.txt"), "chosen");

    // With no waiting file to rename, placement reports failure.
    EXPECT_FALSE(place_disc_image(assets / "gone.iso.part", assets / "gone.iso"));
}

TEST_F(Folder, ARefusedPlacementCostsNoImage)
{
    // A folder holds the new image's name, so the rename is refused: the old image stays.
    const fs::path assets = root / "assets";
    write(assets / "Old.iso", "old image");
    fs::create_directories(assets / "New.iso");
    write(assets / "New.iso" / "inside", "x");
    write(assets / "New.iso.part", "new image");
    // The rename fails because a non-empty folder holds the target name. Nothing was removed
    // first, the waiting file is kept, and no record of replaced images is written.
    EXPECT_FALSE(place_disc_image(assets / "New.iso.part", assets / "New.iso"));
    EXPECT_EQ(read(assets / "Old.iso"), "old image");
    EXPECT_EQ(read(assets / "New.iso.part"), "new image");
    EXPECT_TRUE(read_replaced_images(assets).empty());
}

TEST_F(Folder, AnOldImageThatCannotGoYetIsRecordedAndNeverTakenForTheInstalledOne)
{
    // Natively a non-empty folder named like an image is what cannot be removed.
    const fs::path assets = root / "assets";
    fs::create_directories(assets / "Held.iso");
    write(assets / "Held.iso" / "inside", "x");
    write(assets / "Old.iso", "old image");
    write(assets / "New.iso.part", "new image");
    // Placement still succeeds when an old image cannot be removed; its name goes into the record
    // file, which becomes a third entry in the folder.
    ASSERT_TRUE(place_disc_image(assets / "New.iso.part", assets / "New.iso"));
    EXPECT_EQ(names(assets), (std::vector<std::string>{"Held.iso", "New.iso", fs::path(replaced_images_name).string()}));
    EXPECT_EQ(read_replaced_images(assets), std::vector<fs::path>{"Held.iso"});

    // 3 << 20 is 3145728 bytes; both entries share it, so only the record can decide between them.
    constexpr std::uintmax_t large = 3 << 20;
    const std::vector<FolderEntry> listing = {{assets / "Held.iso", false, true, large},
                                              {assets / "New.iso", false, true, large}};
    EXPECT_EQ(pick_disc_image(listing, read_replaced_images(assets)), assets / "New.iso");
    EXPECT_EQ(pick_disc_image(listing), assets / "Held.iso") << "listing order without the record";

    // Choosing the held image again makes it the installed one: it is no longer listed.
    fs::remove_all(assets / "Held.iso" / "inside");
    fs::remove(assets / "Held.iso");
    write(assets / "Held.iso.part", "held again");
    // Once the held name is the new image, the record is cleared and its file removed, leaving
    // Held.iso alone in the folder.
    ASSERT_TRUE(place_disc_image(assets / "Held.iso.part", assets / "Held.iso"));
    EXPECT_TRUE(read_replaced_images(assets).empty());
    EXPECT_EQ(names(assets), (std::vector<std::string>{"Held.iso"}));
}

TEST_F(Folder, AStartRemovesOnlyTheLaunchersOwnLeftovers)
{
    const fs::path assets = root / "assets", game = root / "game", vkd3d = root / "game" / "launcher" / "vkd3d";
    fs::create_directories(vkd3d);
    for (const fs::path& file : {assets / "Game.iso.part", assets / "OTHER.ISO.part", assets / "download.part",
                                 assets / "Game.iso", assets / "notes.iso.txt.part", vkd3d / "d3d12.dll.part",
                                 vkd3d / "d3d12core.dll.part", vkd3d / "d3d12.dll", vkd3d / "readme.part",
                                 game / "d3d12core.dll.part", game / "settings.toml.new", game / "settings.toml",
                                 game / "video.part"})
        write(file, "bytes");
    // Only .part names that the launcher itself writes are removed: any .iso.part (OTHER.ISO.part
    // too), the two layer DLL copies, and in the game folder d3d12core.dll.part and
    // settings.toml.new. download.part, notes.iso.txt.part, readme.part and video.part stay.
    remove_launcher_leftovers(assets, vkd3d, game, game / "settings.toml");
    EXPECT_EQ(names(assets), (std::vector<std::string>{"Game.iso", "download.part", "notes.iso.txt.part"}));
    EXPECT_EQ(names(vkd3d), (std::vector<std::string>{"d3d12.dll", "readme.part"}));
    EXPECT_EQ(names(game), (std::vector<std::string>{"launcher", "settings.toml", "video.part"}));
}

// While an image is copied, outcomes keep the status line: the progress has its own place
// and reaches the footer only while no outcome is up.
TEST(CopyProgress, NeverHidesAnOutcome)
{
    // gib is 1073741824 bytes; start is an arbitrary clock value that later calls advance.
    constexpr std::uint64_t gib = 1ull << 30, start = 100000;
    LauncherState state;
    state.disc_image_path = "Old.iso";
    show_copy_progress(state, 0, 5 * gib, start);
    EXPECT_EQ(footer_status_text(state), copy_progress_text(0, 5 * gib)) << "nothing else to say";

    for (const char* outcome : {"NVIDIA Smooth Motion is off.", "Settings saved.",
                                "Vulkan is ready: the game runs on it when you press Play."}) {
        post_outcome(state, outcome);
        // Two hundred updates, 16 clock units apart, end at 200 * 1000 = 200000 bytes copied; the
        // outcome stays in the footer while the progress text is still kept up to date.
        for (std::uint64_t turn = 1; turn <= 200; ++turn) show_copy_progress(state, turn * 1000, 5 * gib, start + turn * 16);
        EXPECT_EQ(footer_status_text(state), outcome);
        EXPECT_EQ(state.disc_image_progress, copy_progress_text(200000, 5 * gib));
    }

    // The wait notice is the one outcome that expires, and only while it is still up.
    post_outcome(state, wait_for_copy_text);
    state.copy_wait_shown_at = start;
    // One unit before start + wait_notice_ms the notice is still shown; at exactly that value the
    // progress takes the footer.
    show_copy_progress(state, gib, 5 * gib, start + wait_notice_ms - 1);
    EXPECT_EQ(footer_status_text(state), wait_for_copy_text);
    show_copy_progress(state, gib, 5 * gib, start + wait_notice_ms);
    EXPECT_EQ(footer_status_text(state), copy_progress_text(gib, 5 * gib));

    post_outcome(state, wait_for_copy_text);
    state.copy_wait_shown_at = start;
    // Another outcome replaces the wait notice, so the expiry no longer applies even at twice the
    // wait.
    post_outcome(state, "NVIDIA Smooth Motion is off.");
    show_copy_progress(state, gib, 5 * gib, start + 2 * wait_notice_ms);
    EXPECT_EQ(footer_status_text(state), "NVIDIA Smooth Motion is off.");
}

TEST(CopyProgressText, WholePercentAndOneDecimalOfGigabytes)
{
    constexpr std::uint64_t gib = 1ull << 30;
    // 5.6 * 2^30 truncates to 6012954214 bytes.
    const std::uint64_t image = std::uint64_t(5.6 * gib);
    // 42% plus 1000 bytes still floors to 42%; 0.42 * 5.6 = 2.352 GB is shown to one decimal as
    // 2.4.
    EXPECT_EQ(copy_progress_text(image * 42 / 100 + 1000, image), "Copying the game image: 42% (2.4 of 5.6 GB)");
    // One byte short floors to 99%, while the size still shows as 5.6 GB; only the full amount
    // reads 100%.
    EXPECT_EQ(copy_progress_text(image - 1, image), "Copying the game image: 99% (5.6 of 5.6 GB)");
    EXPECT_EQ(copy_progress_text(image, image), "Copying the game image: 100% (5.6 of 5.6 GB)");
    EXPECT_EQ(copy_progress_text(0, image), "Copying the game image: 0% (0.0 of 5.6 GB)");
    // A total of zero gives 0% rather than a division by zero.
    EXPECT_EQ(copy_progress_text(0, 0), "Copying the game image: 0% (0.0 of 0.0 GB)");
    // Copied bytes beyond the total are shown as the total: 100% and 8.0 of 8.0 GB.
    EXPECT_EQ(copy_progress_text(9 * gib, 8 * gib), "Copying the game image: 100% (8.0 of 8.0 GB)");
}

TEST_F(Folder, TheCheckTellsAZeroFileAndAnImageWithoutTheWaveBankApart)
{
    const auto check_image_file = [](const fs::path& image) {
        // A file that yields no verdict becomes an empty string, the same text as a verdict with
        // nothing to report.
        const auto verdict = judge_disc_image_file(image);
        return verdict ? disc_verdict_status_text(*verdict) : std::string();
    };
    const fs::path zeros = root / "zeros.iso";
    std::ofstream(zeros, std::ios::binary).close();
    // Four MiB of zeros is readable but holds no recognised volume.
    fs::resize_file(zeros, 4 << 20);
    EXPECT_EQ(check_image_file(zeros), "The image is in place, but it is not an Xbox disc image.");

    const auto executable = discimage::executable(discimage::region_north_america);
    discimage::SparseImage no_music;
    // A volume at partition offset 0 holding only the executable is recognised, but the wave bank
    // file is absent.
    discimage::add_volume(no_music, 0, {{"default.xbe", executable}});
    ASSERT_TRUE(discimage::save(no_music, root / "no_music.iso"));
    EXPECT_EQ(check_image_file(root / "no_music.iso"), "The image is in place, but its title music was not found.");

    discimage::SparseImage full;
    // With the wave bank (starting "WBND") and the executable in a volume at another partition
    // offset, the check has nothing to report.
    discimage::add_volume(full, 0x0FD90000, {{"AUDIO/XBOX367.XWB", {'W', 'B', 'N', 'D'}}, {"default.xbe", executable}});
    ASSERT_TRUE(discimage::save(full, root / "full.iso"));
    EXPECT_EQ(check_image_file(root / "full.iso"), "");

    EXPECT_EQ(check_image_file(root / "missing.iso"), "") << "nothing to say about what cannot be read";
}

}  // namespace
