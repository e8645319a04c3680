// The driver profile against the stand-in nvapi64.dll in the system folder: each case runs
// the probe (or the launcher's helper mode) in a fresh folder, so the NvAPI table is loaded
// anew and the profile log lands in that folder.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "scratch_win32.hpp"

namespace fs = std::filesystem;

namespace {

const wchar_t* const standin_variables[] = {L"NVAPI_STANDIN_STORE", L"NVAPI_STANDIN_TRACE", L"NVAPI_STANDIN_ELEVATED",
                                            L"NVAPI_STANDIN_REFUSE", L"NVAPI_STANDIN_MISSING", L"NVAPI_STANDIN_ABSENT"};

// The tests expect log entries to end in " (administrator)" exactly when this returns true. The
// answer is true only when GetTokenInformation succeeds and reports an elevated token.
bool this_process_elevated()
{
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    const bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
                          elevation.TokenIsElevated;
    CloseHandle(token);
    return elevated;
}

// Splits on '\n' and drops a trailing '\r', so the CRLF log and the LF store compare alike. A
// final newline adds no empty line: "a\nb\n" gives {"a","b"}, while "a\n\nb" keeps the empty
// middle line and "" gives no lines.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Whole-line match only, so "GetSetting" does not match a "GetSettingEx" line.
bool holds(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Each test runs in a folder of its own, named after the test. The probe is copied in under the
// launcher's name, so probe.txt and the logs folder land there.
class DriverProfile : public testing::Test {
protected:
    fs::path folder, store, trace;

    // Clearing all variables comes before setting the three defaults; the reverse order would
    // erase STORE, TRACE and ELEVATED again.
    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // Widens the test's ASCII name one char at a time to a wide folder name.
        folder = scratch::fresh_folder(std::wstring(info->name(), info->name() + std::strlen(info->name())));
        store = folder / L"store.txt";
        trace = folder / L"trace.txt";
        place(scratch::from_environment("DRIVERPROFILE_PROBE"), folder / L"VandrelsLauncher.exe");
        for (const wchar_t* name : standin_variables) SetEnvironmentVariableW(name, nullptr);
        SetEnvironmentVariableW(L"NVAPI_STANDIN_STORE", store.c_str());
        SetEnvironmentVariableW(L"NVAPI_STANDIN_TRACE", trace.c_str());
        SetEnvironmentVariableW(L"NVAPI_STANDIN_ELEVATED", L"yes");
    }
    void TearDown() override
    {
        for (const wchar_t* name : standin_variables) SetEnvironmentVariableW(name, nullptr);
    }

    // An ASSERT here returns only from this helper, so a failed copy does not stop the calling
    // test. CopyFileW with FALSE overwrites an existing target.
    static void place(const fs::path& from, const fs::path& to)
    {
        ASSERT_FALSE(from.empty());
        ASSERT_TRUE(CopyFileW(from.c_str(), to.c_str(), FALSE)) << GetLastError();
    }
    static void set(const wchar_t* name, const wchar_t* value) { SetEnvironmentVariableW(name, value); }

    // Runs the probe with `arguments` and returns the value it reports.
    std::string probe(const std::wstring& arguments)
    {
        // Removing the old report keeps a probe that writes nothing from being judged by a stale
        // file.
        fs::remove(folder / L"probe.txt");
        EXPECT_EQ(scratch::run(folder / L"VandrelsLauncher.exe", arguments), 0);
        const std::string report = scratch::read_bytes(folder / L"probe.txt");
        const size_t equals = report.find('=');
        // Returns the text between the first '=' and the first '\n': "state=-1\n" gives "-1", and
        // "ready=1\nsame=1\n" gives only "1". A report with no '=' comes back whole, and std::stoi
        // in read() then throws.
        return equals == std::string::npos ? report : report.substr(equals + 1, report.find('\n') - equals - 1);
    }
    int read() { return std::stoi(probe(L"read")); }
    int set_state(bool on) { return std::stoi(probe(on ? L"set on" : L"set off")); }

    void write_store(const std::string& text) { ASSERT_TRUE(scratch::write_bytes(store, text)); }
    std::vector<std::string> store_lines() { return lines_of(scratch::read_bytes(store)); }
    std::vector<std::string> trace_lines() { return lines_of(scratch::read_bytes(trace)); }
    std::string log_text() { return scratch::read_bytes(folder / L"logs" / L"nvidia_profile.log"); }
};

TEST_F(DriverProfile, ReadsTheGamesProfileOrTheBaseProfile)
{
    EXPECT_EQ(read(), 0) << "an empty store";
    write_store("profile Base Profile\nsetting B0D384C0 1\n");
    EXPECT_EQ(read(), 1) << "the game is in no profile: the base profile's value";
    // The app is written "vandrels.EXE" yet the game's profile still wins, so the match ignores
    // letter case.
    write_store("profile Base Profile\nsetting B0D384C0 1\nprofile Mine\napp vandrels.EXE\nsetting B0D384C0 0\n");
    EXPECT_EQ(read(), 0) << "the game's own profile wins";
    // The game's profile sets 1 here, so the result no longer matches the base profile's value.
    write_store("profile Base Profile\nprofile Mine\napp Vandrels.exe\nsetting B0D384C0 1\n");
    EXPECT_EQ(read(), 1);
    EXPECT_EQ(scratch::read_bytes(folder / L"logs" / L"nvidia_profile.log"), "<missing>") << "reading logs nothing";
}

TEST_F(DriverProfile, TurningOnCreatesTheGamesProfileOnceAndOffLeavesTheApisSetting)
{
    ASSERT_EQ(set_state(true), 0);
    const std::vector<std::string> made = {"profile Base Profile", "profile The Vandrels (PC port)", "app Vandrels.exe",
                                           "setting B0D384C0 1", "setting B0CC0875 7"};
    EXPECT_EQ(store_lines(), made);
    ASSERT_EQ(set_state(true), 0);
    EXPECT_EQ(store_lines(), made) << "a second turn-on finds the game in its profile";
    EXPECT_EQ(read(), 1);

    // This profile has no app line. Turning off adds the game to it and keeps B0CC0875 at 3, not
    // 7.
    write_store("profile Base Profile\nprofile The Vandrels (PC port)\nsetting B0D384C0 1\nsetting B0CC0875 3\n");
    ASSERT_EQ(set_state(false), 0);
    EXPECT_EQ(store_lines(), (std::vector<std::string>{"profile Base Profile", "profile The Vandrels (PC port)",
                                                        "app Vandrels.exe", "setting B0D384C0 0",
                                                        "setting B0CC0875 3"}))
        << "the existing profile takes the game; the APIs setting is left as it was";
    EXPECT_EQ(read(), 0);

    const std::string suffix = this_process_elevated() ? " (administrator)" : "";
    const std::regex line("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  Smooth Motion (on|off): 0(| \\(administrator\\))");
    const std::vector<std::string> log = lines_of(log_text());
    // Three entries, one for each set_state call; the reads in between add none.
    ASSERT_EQ(log.size(), 3u);
    for (const std::string& entry : log) {
        EXPECT_TRUE(std::regex_match(entry, line)) << entry;
        EXPECT_TRUE(entry.size() >= suffix.size() && entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) == 0)
            << entry;
    }
    EXPECT_EQ(log_text().substr(log_text().size() - 2), "\r\n");
}

TEST_F(DriverProfile, EachRefusedStepLogsItsLabelAndGivesTwoOrThree)
{
    struct Case {
        const char* store;
        const wchar_t* refuse;
        const wchar_t* elevated;
        const char* label;
        int result;
    };
    // The three stores stop turning-on at successive steps: no game profile, no app entry, then
    // only the setting left to write.
    const char* const empty = "profile Base Profile\n";
    const char* const named = "profile Base Profile\nprofile The Vandrels (PC port)\n";
    const char* const holding = "profile Base Profile\nprofile The Vandrels (PC port)\napp Vandrels.exe\n";
    const Case cases[] = {
        {empty, L"", L"no", "CreateProfile: -137", 2},
        {named, L"", L"no", "CreateApplication: -137", 2},
        {holding, L"", L"no", "SetSetting Smooth Motion: -137", 2},
        {empty, L"CreateProfile=-5", L"yes", "CreateProfile: -5", 3},
        {named, L"CreateApplication=-165", L"yes", "CreateApplication: -165", 3},
        {holding, L"SetSetting:B0D384C0=-5", L"yes", "SetSetting Smooth Motion: -5", 3},
        {holding, L"SaveSettings=-137", L"yes", "SaveSettings: -137", 2},
        {holding, L"SaveSettings=-1", L"yes", "SaveSettings: -1", 3},
    };
    const std::string suffix = this_process_elevated() ? " (administrator)" : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        write_store(c.store);
        // Removing the logs gives each case a log holding only its own entry.
        fs::remove_all(folder / L"logs");
        set(L"NVAPI_STANDIN_REFUSE", c.refuse);
        set(L"NVAPI_STANDIN_ELEVATED", c.elevated);
        EXPECT_EQ(set_state(true), c.result);
        const std::vector<std::string> log = lines_of(log_text());
        ASSERT_EQ(log.size(), 1u);
        // Offset 21 skips the "YYYY-MM-DD HH:MM:SS  " prefix: 10 + 1 + 8 + 2 characters.
        EXPECT_EQ(log[0].substr(21), c.label + suffix);
        EXPECT_EQ(scratch::read_bytes(store), c.store) << "nothing is saved after a refusal";
        // The detail probe reads back the same text as the log entry.
        EXPECT_EQ(probe(L"detail"), c.label + suffix);
    }

    // The APIs setting's refusal is logged and the change is still saved.
    write_store(holding);
    fs::remove_all(folder / L"logs");
    set(L"NVAPI_STANDIN_REFUSE", L"SetSetting:B0CC0875=-5");
    // A refusal of only the APIs setting still returns 0. It logs two lines, the refusal then the
    // usual result line.
    EXPECT_EQ(set_state(true), 0);
    const std::vector<std::string> log = lines_of(log_text());
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].substr(21), "SetSetting Smooth Motion APIs: -5" + suffix);
    EXPECT_EQ(log[1].substr(21), "Smooth Motion on: 0" + suffix);
    EXPECT_TRUE(holds(store_lines(), "setting B0D384C0 1"));
}

TEST_F(DriverProfile, ExtendedEntriesFirstPlainOnesWhenTheyAreMissing)
{
    write_store("profile Base Profile\nsetting B0D384C0 1\n");
    EXPECT_EQ(read(), 1);
    ASSERT_EQ(set_state(true), 0);
    // With both entries present, only the extended calls appear in the trace.
    EXPECT_TRUE(holds(trace_lines(), "GetSettingEx"));
    EXPECT_TRUE(holds(trace_lines(), "SetSettingEx B0D384C0"));
    EXPECT_FALSE(holds(trace_lines(), "GetSetting"));
    EXPECT_FALSE(holds(trace_lines(), "SetSetting B0D384C0"));

    fs::remove(trace);
    set(L"NVAPI_STANDIN_MISSING", L"EA99498D,8A2CF5F5");
    EXPECT_EQ(read(), 1);
    ASSERT_EQ(set_state(false), 0);
    EXPECT_TRUE(holds(trace_lines(), "GetSetting"));
    EXPECT_TRUE(holds(trace_lines(), "SetSetting B0D384C0"));
    EXPECT_FALSE(holds(trace_lines(), "GetSettingEx"));
    EXPECT_EQ(read(), 0);

    // Each pair removes both forms of one operation, so nothing is left to fall back on.
    for (const wchar_t* pair : {L"EA99498D,73BF8338", L"8A2CF5F5,577DD202"}) {
        set(L"NVAPI_STANDIN_MISSING", pair);
        EXPECT_EQ(read(), -1) << "a whole pair missing: no usable driver";
        EXPECT_EQ(set_state(true), 1);
    }
}

TEST_F(DriverProfile, WithoutTheDriverReadGivesMinusOneSetGivesOneAndNothingIsLogged)
{
    // Wine's per-program setting keeps the system folder's library from a program of this name.
    const wchar_t no_library[] = L"NoNvidiaDriver.exe";
    // The override is keyed by program name, which is why one case renames the probe to this name.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\NoNvidiaDriver.exe\\DllOverrides",
                              L"nvapi64", REG_SZ, L"", sizeof(wchar_t)),
              ERROR_SUCCESS);
    struct Case {
        const wchar_t* variable;
        const wchar_t* value;
        const wchar_t* program;
    };
    const Case cases[] = {
        {nullptr, nullptr, no_library},                        // no library in the system folder
        {L"NVAPI_STANDIN_ABSENT", L"1", nullptr},              // the library does not load
        {L"NVAPI_STANDIN_STORE", nullptr, nullptr},            // a library but no NVIDIA GPU
        {L"NVAPI_STANDIN_MISSING", L"375DBD6B", nullptr},      // a required entry is missing
        {L"NVAPI_STANDIN_REFUSE", L"LoadSettings=-3", nullptr},
        {L"NVAPI_STANDIN_REFUSE", L"CreateSession=-3", nullptr},
    };
    for (const Case& c : cases) {
        // SetUp runs again so each case starts with a fresh probe copy and the default variables.
        // TearDown runs only once, after the loop.
        SetUp();
        SCOPED_TRACE(c.variable ? c.variable : c.program);
        if (c.variable) set(c.variable, c.value);
        // Moving the probe rather than copying it leaves no launcher-named copy behind.
        if (c.program) ASSERT_TRUE(MoveFileW((folder / L"VandrelsLauncher.exe").c_str(), (folder / c.program).c_str()));
        const fs::path program = folder / (c.program ? c.program : L"VandrelsLauncher.exe");
        // Calls scratch::run directly because probe() always starts the launcher-named file, and
        // this case may use another name.
        for (const auto& [arguments, expected] : {std::pair{L"read", "state=-1\n"}, std::pair{L"set on", "result=1\n"}}) {
            EXPECT_EQ(scratch::run(program, arguments), 0);
            EXPECT_EQ(scratch::read_bytes(folder / L"probe.txt"), expected);
        }
        // A case with no usable driver must neither create a log nor write the store.
        EXPECT_FALSE(fs::exists(folder / L"logs"));
        EXPECT_FALSE(fs::exists(store));
    }
}

TEST_F(DriverProfile, TwoThreadsAtOnceLoadTheTableOnce)
{
    // probe() keeps only the first value, so "1" here is the ready flag; the next line checks both
    // values.
    EXPECT_EQ(probe(L"race"), "1");
    EXPECT_EQ(scratch::read_bytes(folder / L"probe.txt"), "ready=1\nsame=1\n");
    size_t initialisations = 0;
    for (const std::string& line : trace_lines()) initialisations += line == "Initialize";
    EXPECT_EQ(initialisations, 1u);
}

// The launcher's helper mode, with a library of NvAPI's name planted beside it in a folder
// whose name holds "=on".
TEST_F(DriverProfile, HelperModeUsesTheSystemFoldersLibraryAndReadsItsSwitchAsAnArgument)
{
    // The "=on" in the folder's name must not be taken as the switch, as the "off" run below
    // checks.
    const fs::path game = folder / L"mode=on";
    fs::create_directories(game);
    place(scratch::from_environment("VANDRELS_LAUNCHER"), game / L"VandrelsLauncher.exe");
    place(scratch::from_environment("PLANTED_NVAPI"), game / L"nvapi64.dll");
    write_store("profile Base Profile\nprofile The Vandrels (PC port)\napp Vandrels.exe\nsetting B0D384C0 1\n");

    EXPECT_EQ(scratch::run(game / L"VandrelsLauncher.exe", L"--smooth-motion=off"), 0);
    EXPECT_TRUE(holds(store_lines(), "setting B0D384C0 0")) << "off stays off whatever the folder's name";
    EXPECT_EQ(scratch::run(game / L"VandrelsLauncher.exe", L"--smooth-motion=on"), 0);
    EXPECT_TRUE(holds(store_lines(), "setting B0D384C0 1"));
    EXPECT_TRUE(holds(store_lines(), "setting B0CC0875 7"));
    // The planted library leaves this marker file when it is loaded; its absence shows the
    // launcher took the system folder's library.
    EXPECT_FALSE(fs::exists(game / L"nvapi64.loaded")) << "the planted library was loaded";
    // Two log entries, one for each helper run.
    EXPECT_EQ(lines_of(scratch::read_bytes(game / L"logs" / L"nvidia_profile.log")).size(), 2u);

    set(L"NVAPI_STANDIN_ELEVATED", L"no");
    // Not elevated, turning off gives 2. With no store, which stands for no NVIDIA GPU, it gives
    // 1.
    EXPECT_EQ(scratch::run(game / L"VandrelsLauncher.exe", L"--smooth-motion=off"), 2);
    set(L"NVAPI_STANDIN_STORE", nullptr);
    EXPECT_EQ(scratch::run(game / L"VandrelsLauncher.exe", L"--smooth-motion=off"), 1);
    EXPECT_FALSE(fs::exists(game / L"nvapi64.loaded"));

    // The asserts above have force: a plain LoadLibraryW("nvapi64.dll") by bare name, from a
    // program in the same folder, finds the planted library before the system folder's.
    place(scratch::from_environment("DRIVERPROFILE_PROBE"), game / L"probe.exe");
    // The marker now appearing proves the earlier absence checks mean something: a by-name load
    // from this folder would have found the planted library.
    EXPECT_EQ(scratch::run(game / L"probe.exe", L"load nvapi64.dll"), 0);
    EXPECT_EQ(scratch::read_bytes(game / L"probe.txt"), "loaded=1\n");
    EXPECT_TRUE(fs::exists(game / L"nvapi64.loaded")) << "the by-name search did not reach the planted library";
}

}  // namespace
