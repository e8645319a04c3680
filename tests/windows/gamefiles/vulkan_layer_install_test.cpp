// "Add / Replace vkd3d-proton...": the real file dialog, answered from a second thread as a
// player would answer it, and the layer files that the install leaves.
#include <gtest/gtest.h>

#include <thread>

#include "gamefiles/paths.hpp"
#include "gamefiles/vulkan_layer.hpp"
#include "scratch_win32.hpp"
#include "shell/launcher_state.hpp"

namespace fs = std::filesystem;

namespace {

// Waits for the open-file dialog, types `chosen` into its file name box and presses Open.
std::thread answer_dialog(const fs::path& chosen)
{
    // Polls every 50 ms, up to 600 times (about 30 s), for the common dialog class "#32770" with
    // the installer's title. If it never appears, the thread ends without answering.
    return std::thread([chosen] {
        HWND dialog = nullptr;
        for (int i = 0; i < 600 && !dialog; ++i) {
            dialog = FindWindowW(L"#32770", L"Choose d3d12.dll in vkd3d-proton's x64 folder");
            if (!dialog) Sleep(50);
        }
        if (!dialog) return;
        // Waits for the dialog to finish setting up its controls before the name is typed in.
        Sleep(300);
        const int file_name_box = 0x47c;  // cmb13 of the common dialog
        SetDlgItemTextW(dialog, file_name_box, chosen.c_str());
        // Posting WM_COMMAND with IDOK and the button's handle acts like a click on Open. Posting
        // does not wait for the GUI thread, which is blocked inside the modal dialog.
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDOK)));
    });
}

// Returns bare file names sorted, so the comparisons do not depend on listing order and any
// leftover file shows up.
std::vector<std::wstring> names(const fs::path& folder)
{
    std::vector<std::wstring> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename().wstring());
    std::sort(found.begin(), found.end());
    return found;
}

class VulkanLayerInstall : public testing::Test {
protected:
    // remove_all and create_directories errors are ignored, but the is_directory assertion catches
    // a folder that still could not be made.
    void SetUp() override
    {
        std::error_code ignored;
        fs::remove_all(vkd3d_dir(), ignored);
        fs::create_directories(vkd3d_dir(), ignored);
        ASSERT_TRUE(fs::is_directory(vkd3d_dir()));
        ASSERT_TRUE(scratch::write_bytes(vkd3d_dir() / L"d3d12.dll", installed_d3d12));
        ASSERT_TRUE(scratch::write_bytes(vkd3d_dir() / L"d3d12core.dll", installed_core));
    }
    void TearDown() override
    {
        std::error_code ignored;
        // Removes the parent of vkd3d_dir, not just vkd3d_dir itself.
        fs::remove_all(vkd3d_dir().parent_path(), ignored);
    }
    void install(const fs::path& chosen)
    {
        // The answering thread must start before install_vkd3d, because the install blocks in the
        // modal dialog until it is answered.
        std::thread player = answer_dialog(chosen);
        install_vkd3d(state);
        player.join();
    }
    // The installed files are far longer than the new release's files. A replacement that only
    // wrote over the start would leave the old tail behind and fail the byte comparisons.
    const std::string installed_d3d12 = std::string(300000, 'D') + "installed d3d12";
    const std::string installed_core = std::string(200000, 'C') + "installed core";
    LauncherState state;
};

// Source and destination are the same files here. Both must stay byte-identical, no extra file may
// appear, and the layer must still be reported ready.
TEST_F(VulkanLayerInstall, ChoosingTheInstalledFilesKeepsThemIntact)
{
    install(vkd3d_dir() / L"d3d12.dll");
    EXPECT_EQ(scratch::read_bytes(vkd3d_dir() / L"d3d12.dll"), installed_d3d12);
    EXPECT_EQ(scratch::read_bytes(vkd3d_dir() / L"d3d12core.dll"), installed_core);
    EXPECT_EQ(names(vkd3d_dir()), (std::vector<std::wstring>{L"d3d12.dll", L"d3d12core.dll"}));
    EXPECT_TRUE(state.vulkan_layer_present);
    EXPECT_EQ(state.status_text, "Vulkan is ready: the game runs on it when you press Play.");
}

// The leftover .part is 100000 bytes, longer than "new d3d12". The names check shows it is gone
// afterwards, and the install also switches graphics_api to Vulkan and marks the settings dirty.
TEST_F(VulkanLayerInstall, ANewReleaseReplacesBothFilesAndLeavesNoTemporaryFile)
{
    const fs::path release = scratch::fresh_folder(L"vkd3d-release\\x64");
    ASSERT_TRUE(scratch::write_bytes(release / L"d3d12.dll", "new d3d12"));
    ASSERT_TRUE(scratch::write_bytes(release / L"d3d12core.dll", "new core"));
    // A longer temporary copy left by a launcher that was killed: replaced, not written over.
    ASSERT_TRUE(scratch::write_bytes(vkd3d_dir() / L"d3d12.dll.part", std::string(100000, 'P')));
    install(release / L"d3d12.dll");
    EXPECT_EQ(scratch::read_bytes(vkd3d_dir() / L"d3d12.dll"), "new d3d12");
    EXPECT_EQ(scratch::read_bytes(vkd3d_dir() / L"d3d12core.dll"), "new core");
    EXPECT_EQ(names(vkd3d_dir()), (std::vector<std::wstring>{L"d3d12.dll", L"d3d12core.dll"}));
    EXPECT_EQ(state.settings.graphics_api, GraphicsApi::Vulkan);
    EXPECT_TRUE(state.settings_dirty);
}

// Share mode 0 blocks every other open of the release's d3d12.dll. Choosing d3d12core.dll is
// enough, because the install works from the folder holding the pair. The result shows the two
// files are copied one by one: the core is replaced while d3d12.dll keeps its installed bytes.
TEST_F(VulkanLayerInstall, ACopyThatFailsKeepsTheInstalledFile)
{
    // The release's d3d12.dll is held open without read sharing: it cannot be copied.
    const fs::path release = scratch::fresh_folder(L"vkd3d-locked\\x64");
    ASSERT_TRUE(scratch::write_bytes(release / L"d3d12.dll", "locked d3d12"));
    ASSERT_TRUE(scratch::write_bytes(release / L"d3d12core.dll", "new core"));
    const HANDLE held = CreateFileW((release / L"d3d12.dll").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The handle is closed only after install returns, so the lock lasts through the whole copy.
    install(release / L"d3d12core.dll");
    CloseHandle(held);
    EXPECT_EQ(scratch::read_bytes(vkd3d_dir() / L"d3d12.dll"), installed_d3d12);
    EXPECT_EQ(scratch::read_bytes(vkd3d_dir() / L"d3d12core.dll"), "new core");
    EXPECT_EQ(names(vkd3d_dir()), (std::vector<std::wstring>{L"d3d12.dll", L"d3d12core.dll"}));
}

}  // namespace
