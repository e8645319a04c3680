// The search for kvgext64.dll, step by step, as the debugger sees it. The
// display-device step runs against our stand-in cfgmgr32.dll and setupapi.dll
// (WINEDLLOVERRIDES), whose devices and driver store the tests describe.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "krva_abi.h"
#include "upscaler_test_support.hpp"
#include "win32/loader_win32.hpp"

namespace {

using namespace upscaler_test;
using vorx::loader::LocateAndLoadExtensionLibrary;

// Exact whole-line match, used where a test pins a full message, including its quotes and any
// trailing space.
bool HasLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Substring match over all lines, used for negative checks and for fragments whose surroundings
// vary, such as a temp path.
bool AnyLineContains(const std::vector<std::string>& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// Rebuilds the captured output one line per entry, so a failing expectation prints everything the
// loader wrote.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
}

// Each test gets a fresh temp folder and a capture of the lines the loader writes. Search turns
// the loaded module into its path, so tests compare paths rather than handles.
class LoaderSearch : public testing::Test {
protected:
    // Stored loader values persist across searches, so each test states them.
    ScopedEnv level_{L"KRVA_KVGEXT_DEBUG_LOG_LEVEL", L"3"};
    // Level 3 lets ERROR, INFO and DEBUG lines through. A preference of -1 sets no index, so a
    // device is chosen by its vendor and device IDs alone.
    ScopedEnv preference_{L"KRVA_KVGEXT_DEVICE_INDEX_PREFERENCE", L"-1"};
    ScopedEnv alt_{L"KRVA_ALT_DRIVER_EXTENSIONS_PATH", nullptr};
    ScopedEnv devices_{L"STANDIN_DISPLAY_DEVICES", nullptr};
    ScopedEnv store_{L"STANDIN_DRIVER_STORE", nullptr};
    ScopedEnv listFails_{L"STANDIN_CM_LIST_FAIL", nullptr};
    TempFolder temp_{L"loader"};
    DebugOutputCapture capture_;

    // The path of the module the search loaded ("" for none); the test gives the reference back.
    std::wstring Search(bool tryExeFolder, std::uint32_t vendorId = 0, std::uint32_t deviceId = 0)
    {
        // A null handle means every step that was tried came up empty.
        HMODULE module = LocateAndLoadExtensionLibrary(tryExeFolder, vendorId, deviceId);
        if (module == nullptr) return L"";
        // The path is read before FreeLibrary gives the reference back, since the handle cannot be
        // relied on once released.
        std::wstring path = ModulePath(module);
        FreeLibrary(module);
        return path;
    }

    // Library() names the copy beside the test executable that tests copy into other folders.
    // ExeCandidate() names the path the executable-folder step is expected to load.
    std::wstring Library() const { return ExeFolder() + L"\\kvgext64.dll"; }
    std::wstring ExeCandidate() const { return ExeFolder() + L"\\kvgext64.dll"; }
};

// Both spellings of the folder must yield one path with a single backslash before the file name.
// The executable folder must not be tried after the environment folder succeeds, even though
// tryExeFolder is true.
TEST_F(LoaderSearch, EnvironmentFolderWithAndWithoutTrailingBackslash)
{
    const std::wstring folder = temp_.Make(L"alt");
    CopyInto(Library(), folder, L"kvgext64.dll");
    const std::string expected = Narrow(folder) + "\\kvgext64.dll";
    for (const std::wstring& value : {folder, folder + L"\\"}) {
        // Cleared on each pass so the second spelling's lines are checked on their own.
        capture_.Clear();
        // Sets the variable for one pass, over the fixture's absent value.
        ScopedEnv alt(L"KRVA_ALT_DRIVER_EXTENSIONS_PATH", value.c_str());
        EXPECT_EQ(Narrow(Search(true)), expected);
        const auto lines = capture_.Lines();
        // The DEBUG line ends in "... " with a trailing space, which the exact match pins.
        EXPECT_TRUE(HasLine(lines, "[KRVA_D3D12][DEBUG] Loading Korva Extensions library from env var: \"" + expected +
                                       "\"... "))
            << Joined(lines);
        EXPECT_TRUE(HasLine(lines, "[KRVA_D3D12][INFO] Korva Extensions library loaded: \"" + expected + "\"!"))
            << Joined(lines);
        EXPECT_FALSE(AnyLineContains(lines, "current folder")) << Joined(lines);
    }
}

TEST_F(LoaderSearch, InaccessibleEnvironmentFolderFallsThroughToTheExecutableFolder)
{
    // The folder is never created, so the environment step logs an ERROR line ending in "Trying
    // default method..." and the search falls through to the executable folder.
    const std::wstring missing = temp_.Path() + L"\\missing";
    ScopedEnv alt(L"KRVA_ALT_DRIVER_EXTENSIONS_PATH", missing.c_str());
    EXPECT_EQ(Search(true), ExeCandidate());
    const auto lines = capture_.Lines();
    EXPECT_TRUE(HasLine(lines, "[KRVA_D3D12][ERROR] Cannot load Korva Extensions library from: \"" + Narrow(missing) +
                                   "\\kvgext64.dll\"! Cannot access the path specified. Trying default method..."))
        << Joined(lines);
    EXPECT_TRUE(HasLine(lines, "[KRVA_D3D12][DEBUG] Loading Korva Extensions library from the current folder: \"" +
                                   Narrow(ExeCandidate()) + "\"... "))
        << Joined(lines);
}

TEST_F(LoaderSearch, OverlongEnvironmentValueIsIgnoredWithoutAMessage)
{
    // "C:\" plus 246 letters gives 249 characters. The test expects a value this long to be
    // dropped before the environment step prints anything, so neither an env-var line nor an ERROR
    // line appears and the executable folder wins.
    const std::wstring value = L"C:\\" + std::wstring(246, L'a'); // 249 characters
    ASSERT_EQ(value.size(), 249u);
    ScopedEnv alt(L"KRVA_ALT_DRIVER_EXTENSIONS_PATH", value.c_str());
    EXPECT_EQ(Search(true), ExeCandidate());
    const auto lines = capture_.Lines();
    EXPECT_FALSE(AnyLineContains(lines, "env var")) << Joined(lines);
    EXPECT_FALSE(AnyLineContains(lines, "[ERROR]")) << Joined(lines);
}

TEST_F(LoaderSearch, ExecutableFolderIsTriedOnlyWhenAsked)
{
    EXPECT_EQ(Search(true), ExeCandidate());
    capture_.Clear();
    // No display device either: nothing is found, without an error line.
    EXPECT_EQ(Search(false, KORVA_VENDOR_ID, 0x0470), L"");
    const auto lines = capture_.Lines();
    EXPECT_FALSE(AnyLineContains(lines, "current folder")) << Joined(lines);
    EXPECT_FALSE(AnyLineContains(lines, "[ERROR]")) << Joined(lines);
    EXPECT_TRUE(HasLine(lines, "[KRVA_D3D12][DEBUG] Enumerating device drivers...")) << Joined(lines);
}

TEST_F(LoaderSearch, DebugLevelFiltersTheLines)
{
    // The missing environment folder yields an ERROR line on every search, alongside the INFO line
    // for the executable folder's load and the DEBUG lines. Each level therefore has lines of
    // every kind it admits.
    const std::wstring missing = temp_.Path() + L"\\missing";
    ScopedEnv alt(L"KRVA_ALT_DRIVER_EXTENSIONS_PATH", missing.c_str());
    struct LevelCase {
        const wchar_t* level;
        std::vector<std::string> prefixes; // the kinds of line that must appear, and no others
    };
    // Level 0 and the non-number "junk" both silence everything, and each higher level adds one
    // kind of line.
    const LevelCase cases[] = {
        {L"0", {}},
        {L"1", {"[KRVA_D3D12][ERROR] "}},
        {L"2", {"[KRVA_D3D12][ERROR] ", "[KRVA_D3D12][INFO] "}},
        {L"3", {"[KRVA_D3D12][ERROR] ", "[KRVA_D3D12][INFO] ", "[KRVA_D3D12][DEBUG] "}},
        {L"junk", {}},
    };
    for (const LevelCase& c : cases) {
        capture_.Clear();
        ScopedEnv level(L"KRVA_KVGEXT_DEBUG_LOG_LEVEL", c.level);
        ASSERT_EQ(Search(true), ExeCandidate());
        const auto lines = capture_.Lines();
        // Every line must start with an admitted prefix (rfind at position 0 is a starts-with
        // test), and every admitted prefix must appear at least once.
        for (const std::string& line : lines) {
            EXPECT_TRUE(std::any_of(c.prefixes.begin(), c.prefixes.end(),
                                    [&](const std::string& p) { return line.rfind(p, 0) == 0; }))
                << Narrow(c.level) << ": " << line;
        }
        for (const std::string& prefix : c.prefixes) {
            EXPECT_TRUE(AnyLineContains(lines, prefix)) << Narrow(c.level) << " lacks " << prefix;
        }
    }
    // A variable that is gone keeps the level last read.
    {
        // The block makes one search read level 1 before the variable is removed below.
        ScopedEnv level(L"KRVA_KVGEXT_DEBUG_LOG_LEVEL", L"1");
        Search(true);
    }
    ScopedEnv gone(L"KRVA_KVGEXT_DEBUG_LOG_LEVEL", nullptr);
    capture_.Clear();
    Search(true);
    const auto lines = capture_.Lines();
    // Without this check, the loop below would pass on empty output. The missing environment
    // folder, still set, supplies the ERROR line that level 1 admits.
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) EXPECT_EQ(line.rfind("[KRVA_D3D12][ERROR] ", 0), 0u) << line;
}

// A machine with a vanished device, an NVIDIA adapter, a device that cannot be
// read and a Korva adapter, in that order; the two adapters have driver-store folders.
class DisplayDeviceStep : public LoaderSearch {
protected:
    // Both adapters get a driver-store folder holding a copy of the library. Which folder is
    // loaded then shows which device was chosen, not where a file happened to exist.
    void SetUp() override
    {
        store_path_ = temp_.Make(L"Windows\\System32\\DriverStore\\FileRepository");
        nvidia_ = temp_.Make(L"Windows\\System32\\DriverStore\\FileRepository\\oem1.inf_amd64");
        korva_ = temp_.Make(L"Windows\\System32\\DriverStore\\FileRepository\\oem7.inf_amd64");
        CopyInto(Library(), nvidia_, L"kvgext64.dll");
        CopyInto(Library(), korva_, L"kvgext64.dll");
        SetEnvironmentVariableW(L"STANDIN_DRIVER_STORE", store_path_.c_str());
        // Each entry is "device ID,status,inf name", with entries split by ";". The expected
        // DriverPath values show oem1.inf and oem7.inf resolving to the folders under the store
        // path, while "missing" and "fail" produce the two kinds of skipped line.
        SetEnvironmentVariableW(L"STANDIN_DISPLAY_DEVICES",
                                L"PCI\\VEN_1234&DEV_0001\\gone,missing,;"
                                L"PCI\\VEN_10DE&DEV_06CD&SUBSYS_00000000\\3&1,ok,oem1.inf;"
                                L"PCI\\VEN_5555&DEV_0002\\broken,fail,;"
                                L"PCI\\VEN_4B56&DEV_0470&SUBSYS_00000000\\3&2,ok,oem7.inf");
    }

    std::wstring store_path_, nvidia_, korva_;
};

TEST_F(DisplayDeviceStep, VendorAndDeviceMatchLoadsFromTheDriverFolder)
{
    // Only the adapter with vendor 0x4b56 and device 0x0470 matches, so its folder is the one
    // loaded.
    EXPECT_EQ(Search(false, KORVA_VENDOR_ID, 0x0470), korva_ + L"\\kvgext64.dll");
    // Skipped devices are left out of the list the choice works on. The Korva adapter is Device[3]
    // in the enumeration but Device[1] in the "using:" line, because the oem1.inf adapter holds
    // list position 0.
    const std::vector<std::string> expected = {
        "[KRVA_D3D12][DEBUG] Enumerating device drivers...",
        "[KRVA_D3D12][DEBUG] Device[0] | DeviceIDString: PCI\\VEN_1234&DEV_0001\\gone | skipped [NO_DEVICE]",
        "[KRVA_D3D12][DEBUG] Device[1] | DeviceIDString: PCI\\VEN_10DE&DEV_06CD&SUBSYS_00000000\\3&1 | "
        "VendorID[0x10de] DeviceID[0x06cd] DriverPath[" + Narrow(nvidia_) + "]",
        "[KRVA_D3D12][DEBUG] Device[2] | DeviceIDString: PCI\\VEN_5555&DEV_0002\\broken | skipped [OTHER: 0x00000013]",
        "[KRVA_D3D12][DEBUG] Device[3] | DeviceIDString: PCI\\VEN_4B56&DEV_0470&SUBSYS_00000000\\3&2 | "
        "VendorID[0x4b56] DeviceID[0x0470] DriverPath[" + Narrow(korva_) + "]",
        "[KRVA_D3D12][DEBUG] Enumerating device drivers finished!",
        "[KRVA_D3D12][DEBUG] Loading Korva Extensions library using: Device[1] | VendorID=0x4b56 DeviceID=0x0470 | "
        "Path: \"" + Narrow(korva_) + "\\kvgext64.dll\"... ",
        "[KRVA_D3D12][INFO] Korva Extensions library loaded: \"" + Narrow(korva_) + "\\kvgext64.dll\"!",
    };
    // Comparing the whole vector pins the order and the count, so no line may be added, dropped or
    // reordered. No executable-folder line appears, since tryExeFolder is false.
    EXPECT_EQ(capture_.Lines(), expected);
}

TEST_F(DisplayDeviceStep, NoMatchingDeviceLeavesTheStepWithoutChoice)
{
    // Vendor and device must both match. A wrong device ID, a zero vendor and a zero device each
    // return an empty path.
    EXPECT_EQ(Search(false, KORVA_VENDOR_ID, 0x9999), L"");
    EXPECT_EQ(Search(false, 0, 0x0470), L"");
    EXPECT_EQ(Search(false, KORVA_VENDOR_ID, 0), L"");
    // This check covers the lines of all three searches, since capture_ is not cleared between
    // them.
    EXPECT_FALSE(AnyLineContains(capture_.Lines(), "Loading Korva Extensions library using"));
}

TEST_F(DisplayDeviceStep, IndexPreferenceChoosesByListPosition)
{
    struct PreferenceCase {
        const wchar_t* value;
        std::wstring folder;       // "" when nothing is chosen
        const char* markedDevice; // the enumeration line carrying "*", if any
        const char* chosenLine;   // start of the "using:" line
    };
    // The preference picks a list position, which counts only readable devices. The "*" goes on
    // the enumeration line whose ID-list index equals the value. So "1" marks the oem1.inf adapter
    // yet chooses Korva. "2" marks the broken device, but the list has only positions 0 and 1, so
    // nothing is chosen. "7" matches neither, and "-1" chooses by IDs without any mark.
    const PreferenceCase cases[] = {
        // "abc" parses as 0: list position 0 is the NVIDIA adapter, while the mark sits on
        // the vanished device, which is position 0 of the ID list.
        {L"abc", nvidia_, "Device[0*] | DeviceIDString: PCI\\VEN_1234", "Loading Korva Extensions library using: Device[0*]"},
        {L"1", korva_, "Device[1*] | DeviceIDString: PCI\\VEN_10DE", "Loading Korva Extensions library using: Device[1*]"},
        {L"-1", korva_, nullptr, "Loading Korva Extensions library using: Device[1] "},
        {L"2", L"", "Device[2*] | DeviceIDString: PCI\\VEN_5555", nullptr},
        {L"7", L"", nullptr, nullptr},
    };
    for (const PreferenceCase& c : cases) {
        capture_.Clear();
        ScopedEnv preference(L"KRVA_KVGEXT_DEVICE_INDEX_PREFERENCE", c.value);
        EXPECT_EQ(Search(false, KORVA_VENDOR_ID, 0x0470), c.folder.empty() ? L"" : c.folder + L"\\kvgext64.dll")
            << Narrow(c.value);
        const auto lines = capture_.Lines();
        if (c.markedDevice) {
            EXPECT_TRUE(AnyLineContains(lines, c.markedDevice)) << Narrow(c.value) << "\n" << Joined(lines);
        }
        // Counts only marked enumeration lines. The "using:" line also carries "*]" when a
        // preference chose, so lines containing "using" are left out.
        const auto marks = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("Device[") != std::string::npos && l.find("*]") != std::string::npos &&
                   l.find("using") == std::string::npos;
        });
        EXPECT_EQ(marks, c.markedDevice ? 1 : 0) << Narrow(c.value) << "\n" << Joined(lines);
        if (c.chosenLine) {
            EXPECT_TRUE(AnyLineContains(lines, c.chosenLine)) << Narrow(c.value) << "\n" << Joined(lines);
        } else {
            EXPECT_FALSE(AnyLineContains(lines, "using: Device")) << Narrow(c.value);
        }
    }
}

TEST_F(DisplayDeviceStep, FailedLoadIsReportedWithTheSystemReason)
{
    // Removing Korva's copy leaves its folder chosen but its load failing. The search then returns
    // empty even though the oem1.inf folder still holds a copy.
    DeleteFileW((korva_ + L"\\kvgext64.dll").c_str());
    EXPECT_EQ(Search(false, KORVA_VENDOR_ID, 0x0470), L"");
    const auto lines = capture_.Lines();
    EXPECT_TRUE(HasLine(lines, "[KRVA_D3D12][ERROR] Cannot load Korva Extensions library from: \"" + Narrow(korva_) +
                                   "\\kvgext64.dll\"!"))
        << Joined(lines);
    // The reason line must exist and carry text after its prefix. That text comes from the system
    // and varies, so only its presence is checked.
    const auto reason = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("[KRVA_D3D12][ERROR] GetLastError reason: ", 0) == 0;
    });
    ASSERT_NE(reason, lines.end()) << Joined(lines);
    EXPECT_GT(reason->size(), std::string("[KRVA_D3D12][ERROR] GetLastError reason: ").size());
}

TEST_F(DisplayDeviceStep, FailingDeviceListEndsTheSearch)
{
    ScopedEnv fails(L"STANDIN_CM_LIST_FAIL", L"1");
    // When the device list fails, the step ends before its start line. With tryExeFolder false,
    // nothing loads the library.
    EXPECT_EQ(Search(false, KORVA_VENDOR_ID, 0x0470), L"");
    EXPECT_FALSE(AnyLineContains(capture_.Lines(), "Enumerating device drivers"));
}

TEST_F(DisplayDeviceStep, LoadedDriverModuleFromTheDriverStoreLeadsToTheLibrary)
{
    // The Korva driver's own module is loaded already; nothing is chosen by ID.
    CopyInto(Library(), korva_, L"korvaumd64.dll");
    HMODULE driver = LoadLibraryW((korva_ + L"\\korvaumd64.dll").c_str());
    ASSERT_NE(driver, nullptr);
    // Zero IDs match no device, so the library can only be found through the loaded module's
    // folder.
    EXPECT_EQ(Search(false, 0, 0), korva_ + L"\\kvgext64.dll");
    EXPECT_TRUE(HasLine(capture_.Lines(), "[KRVA_D3D12][DEBUG] Loading Korva Extensions library from the driver folder: \"" +
                                             Narrow(korva_) + "\\kvgext64.dll\"... "))
        << Joined(capture_.Lines());
    FreeLibrary(driver);
}

TEST_F(DisplayDeviceStep, ModuleOutsideTheDriverStoreDoesNotCount)
{
    const std::wstring elsewhere = temp_.Make(L"Games\\oem7.inf_amd64");
    SetEnvironmentVariableW(L"STANDIN_DRIVER_STORE", (temp_.Path() + L"\\Games").c_str());
    CopyInto(Library(), elsewhere, L"korvaumd64.dll");
    CopyInto(Library(), elsewhere, L"kvgext64.dll");
    HMODULE driver = LoadLibraryW((elsewhere + L"\\korvaumd64.dll").c_str());
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(Search(false, 0, 0), L"");
    FreeLibrary(driver);
}

TEST_F(DisplayDeviceStep, KorvaDeviceWithoutDriverFolderTakesAnyDriverStoreModule)
{
    // The empty inf name gives the Korva device an empty DriverPath, as checked below.
    SetEnvironmentVariableW(L"STANDIN_DISPLAY_DEVICES", L"PCI\\VEN_4B56&DEV_0470\\3&2,ok,");
    const std::wstring other = temp_.Make(L"Windows\\System32\\DriverStore\\FileRepository\\other.inf_amd64");
    CopyInto(Library(), other, L"someumd64.dll");
    CopyInto(Library(), other, L"kvgext64.dll");
    // This module's name is not the Korva driver's. The test expects any loaded driver-store
    // module to lead to the library when such a Korva device is listed.
    HMODULE module = LoadLibraryW((other + L"\\someumd64.dll").c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(Search(false, 0, 0), other + L"\\kvgext64.dll");
    EXPECT_TRUE(AnyLineContains(capture_.Lines(), "VendorID[0x4b56] DeviceID[0x0470] DriverPath[]"));
    FreeLibrary(module);
}

TEST_F(DisplayDeviceStep, ChosenDeviceWithoutDriverFolderGoesOnToTheLoadedModules)
{
    // The Korva device matches by its IDs, but no driver-store folder is known for it:
    // the search must not try "\kvgext64.dll" at the drive's root but go on to step 5.
    SetEnvironmentVariableW(L"STANDIN_DISPLAY_DEVICES", L"PCI\\VEN_4B56&DEV_0470\\3&2,ok,");
    const std::wstring other = temp_.Make(L"Windows\\System32\\DriverStore\\FileRepository\\other.inf_amd64");
    CopyInto(Library(), other, L"someumd64.dll");
    CopyInto(Library(), other, L"kvgext64.dll");
    HMODULE module = LoadLibraryW((other + L"\\someumd64.dll").c_str());
    ASSERT_NE(module, nullptr);
    // Unlike the test above, the IDs now match the Korva device, whose folder is empty.
    EXPECT_EQ(Search(false, KORVA_VENDOR_ID, 0x0470), other + L"\\kvgext64.dll");
    const auto lines = capture_.Lines();
    EXPECT_FALSE(AnyLineContains(lines, "Loading Korva Extensions library using")) << Joined(lines);
    // An empty folder joined with the file name would appear as "\kvgext64.dll" in quotes, and no
    // line may carry that path.
    EXPECT_FALSE(AnyLineContains(lines, "\"\\kvgext64.dll\"")) << Joined(lines);
    FreeLibrary(module);
}

} // namespace
