// settings.toml on a real Windows file system: wide folder names and readers holding the file.
#include <gtest/gtest.h>

#include "gamefiles/paths.hpp"
#include "scratch_win32.hpp"
#include "settings/settings_text.hpp"

namespace fs = std::filesystem;

namespace {

// The saved text is compared byte for byte with print_settings of this text, so the keys foo and
// extra, the escaped bytes and the [launcher] table all have to survive a load and a save.
const std::string old_file = "width = 1280\nfoo = '\xC3\xA9t\xC3\xA9'\n[launcher]\nmusic_volume = 0.5\nextra = 1\n";

// What the probe's "save" writes for old_file: width one more, the rest as loaded.
std::string saved_file()
{
    // Built from the library's own parse and print functions rather than written out by hand; the
    // width 1280 in old_file becomes 1281.
    Settings expected = parse_settings(old_file);
    expected.width += 1;
    return print_settings(expected, old_file);
}

class SettingsFolder : public testing::Test {
protected:
    void SetUp() override
    {
        folder = scratch::fresh_folder(name());
        launcher = folder / L"VandrelsLauncher.exe";
        const fs::path probe = scratch::from_environment("LAUNCHER_PROBE");
        // FALSE lets the copy overwrite an existing file; the copied launcher is then run from
        // this folder, whose settings.toml each test inspects.
        ASSERT_TRUE(CopyFileW(probe.c_str(), launcher.c_str(), FALSE)) << GetLastError();
        ASSERT_TRUE(scratch::write_bytes(settings(), old_file));
    }
    void TearDown() override { scratch::remove_folder(folder); }
    // Read in SetUp, not in the constructor, so an override in a derived fixture is the one that
    // names the folder.
    virtual std::wstring name() const { return L"settings"; }
    fs::path settings() const { return folder / L"settings.toml"; }
    bool no_leftovers() const { return !fs::exists(folder / L"settings.toml.new"); }

    fs::path folder, launcher;
};

class NonAsciiFolder : public SettingsFolder {
protected:
    std::wstring name() const override { return L"Les Vandrels \u2014 \u00e9dition \u2726 \u65e5\u672c"; }
};

TEST_F(NonAsciiFolder, LoadsAndSaves)
{
    // The name really is outside the system code page, so a narrowed path could not open it.
    BOOL lossy = FALSE;
    // With WC_NO_BEST_FIT_CHARS, a character the ANSI code page lacks sets lossy instead of being
    // mapped to a lookalike; if lossy stayed FALSE, the name would not exercise wide paths.
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name().c_str(), -1, nullptr, 0, nullptr, &lossy);
    ASSERT_TRUE(lossy) << "code page " << GetACP() << " holds the whole name";

    ASSERT_EQ(scratch::run(launcher, L"save"), 0);
    EXPECT_EQ(scratch::read_bytes(settings()), saved_file());
    // Checks the expectation itself: lines end in CRLF and the width is 1280 plus one.
    EXPECT_NE(saved_file().find("width = 1281\r\n"), std::string::npos);
    EXPECT_NE(saved_file().find("music_volume = 0.5\r\n"), std::string::npos);
    EXPECT_TRUE(no_leftovers());
}

TEST_F(SettingsFolder, SaveWhileAReaderHoldsTheFileRewritesItInPlace)
{
    // A reader without delete sharing (as the C library opens files) blocks the replace.
    HANDLE reader = CreateFileW(settings().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // The reader shares read and write but not delete, so the file can be written but not replaced
    // while the save runs; the handle stays open until run returns.
    const long code = scratch::run(launcher, L"save");
    CloseHandle(reader);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(scratch::read_bytes(settings()), saved_file());
    EXPECT_TRUE(no_leftovers());
}

TEST_F(SettingsFolder, SaveThatCannotWriteLeavesTheOldFile)
{
    // Sharing only read refuses both writing and replacing, so the save cannot succeed by any
    // route.
    HANDLE holder = CreateFileW(settings().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const long code = scratch::run(launcher, L"save");
    CloseHandle(holder);
    EXPECT_EQ(code, 0) << "a failed save is silent";
    EXPECT_EQ(scratch::read_bytes(settings()), old_file);
    EXPECT_TRUE(no_leftovers());
}

TEST_F(SettingsFolder, SaveCreatesAMissingFile)
{
    ASSERT_TRUE(DeleteFileW(settings().c_str()));
    ASSERT_EQ(scratch::run(launcher, L"save"), 0);
    // With no file, the expectation is a default Settings whose width is one, printed with no old
    // text to carry over.
    Settings expected;
    expected.width = 1;
    EXPECT_EQ(scratch::read_bytes(settings()), print_settings(expected, ""));
}

}  // namespace
