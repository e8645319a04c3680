// A driver-settings store behind nvapi_QueryInterface, kept in a text file, for the
// launcher's tests and demo. Every call reads its instructions from the environment:
//
//   NVAPI_STANDIN_STORE     Windows path of the store file. Unset: a PC without an NVIDIA
//                           GPU (initialisation fails with -6), so the library can sit in a
//                           shared system folder without changing other tests.
//   NVAPI_STANDIN_ELEVATED  who may write: "token" (default: the process token's elevation),
//                           "helper" (only a process whose command line holds
//                           "--smooth-motion=", standing in for the elevated copy where every
//                           process reports the same elevation), "yes", "no". Writes of others
//                           are refused with -137.
//   NVAPI_STANDIN_REFUSE    "Step=status,...": a step answers that status (rules may also be
//                           put in the file "<store>.refuse", read at every call, so a test
//                           can change them while a program runs). Steps are the
//                           function names below without "NvAPI_DRS_" (Initialize,
//                           CreateSession, LoadSettings, SaveSettings, FindApplicationByName,
//                           FindProfileByName, CreateProfile, CreateApplication, GetBaseProfile,
//                           GetSetting, SetSetting); "SetSetting:B0CC0875" names one setting.
//   NVAPI_STANDIN_MISSING   "EA99498D,8A2CF5F5,...": interface ids answered with nothing.
//   NVAPI_STANDIN_TRACE     file that gets a line per load ("load <command line>"), per query
//                           ("query <id>") and per call.
//   NVAPI_STANDIN_ABSENT    "1": the library refuses to load, as if it were not there.
//   NVAPI_STANDIN_FAULT     "1": initialisation writes through a null pointer, a driver crashing
//                           inside a call (the loader would swallow a fault in DllMain).
//
// Store file, UTF-8, one entry per line; "app" and "setting" lines belong to the profile
// above them, and the profile named "Base Profile" is the base profile:
//   profile <name>
//   app <executable name>
//   setting <hex id> <decimal value>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Statuses this stand-in answers with.
constexpr int ok = 0;
// Every failure status is negative and ok is zero, so each `if (const int status = ...)` below
// goes on only when the answer is ok.
constexpr int not_initialized = -4;
constexpr int invalid_argument = -5;
constexpr int device_not_found = -6;
constexpr int incompatible_struct_version = -9;
constexpr int invalid_user_privilege = -137;
constexpr int setting_not_found = -160;
constexpr int profile_not_found = -163;
constexpr int profile_name_in_use = -164;
constexpr int executable_already_in_use = -165;
constexpr int executable_not_found = -166;

// Length in UTF-16 units of every name field in the records; name_at reads at most this many
// units, so a name with no terminator is cut at 2048.
constexpr int name_units = 2048;
// load_store makes sure a profile of this name exists after every load, and names are compared
// without regard to case.
constexpr char base_profile_name[] = "Base Profile";

// Field offsets of the records as published: a version word first, names of 2048 UTF-16
// units, a setting's current value after two 4100-byte value unions' worth of header.
constexpr uint32_t application_v4 = 0x4500C;
// Each entry point that takes a record compares its first word with the matching constant and
// answers -9 on a mismatch, before consulting any refusal rule.
constexpr uint32_t profile_v1 = 0x11014;
constexpr uint32_t setting_v1 = 0x13020;
constexpr size_t application_name_at = 8;
constexpr size_t profile_name_at = 4;
// Worked out: the id sits at 4 + 2 * 2048 = 4100 bytes, the type at 4104 and the current value at
// 4100 + 20 + 4100 = 8220.
constexpr size_t setting_id_at = 4 + 2 * name_units;
constexpr size_t setting_type_at = setting_id_at + 4;
constexpr size_t setting_current_at = setting_id_at + 4 * 5 + 4100;

// Settings keep file order as (id, value) pairs; duplicate ids stay separate entries, and lookups
// and updates see the first.
struct Profile {
    std::string name;
    std::vector<std::string> apps;
    std::vector<std::pair<uint32_t, uint32_t>> settings;
};

// A session hands out the addresses of its Profiles as handles; holding them by unique_ptr keeps
// each address fixed while the vector grows, until load_store clears the list and frees them.
struct Session {
    std::vector<std::unique_ptr<Profile>> profiles;
};

// Keeps trace lines from threads of one process from interleaving; it does not order writers in
// other processes.
std::mutex trace_lock;
// Set by a successful Initialize and never cleared; only CreateSession checks it.
bool initialized = false;

// A value that is unset, empty, or 4096 units or longer reads as the empty string, which every
// caller treats as unset.
std::wstring env(const wchar_t* name)
{
    wchar_t buffer[4096];
    const DWORD got = GetEnvironmentVariableW(name, buffer, 4096);
    return got > 0 && got < 4096 ? std::wstring(buffer, got) : std::wstring();
}

// Two passes: the first only measures the UTF-8 size, the second fills a string of that size.
std::string narrow(const std::wstring& text)
{
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// Reads a NUL-terminated UTF-16 name starting `offset` bytes into a caller's record and turns it
// into UTF-8 for comparison with stored names.
std::string name_at(const void* record, size_t offset)
{
    const auto* units = reinterpret_cast<const wchar_t*>(static_cast<const char*>(record) + offset);
    size_t length = 0;
    while (length < name_units && units[length]) ++length;
    return narrow(std::wstring(units, length));
}

// A reference to the 32-bit word `offset` bytes into a record, used both to check version and type
// words and to write results into the caller's setting record.
uint32_t& word_at(void* record, size_t offset)
{
    return *reinterpret_cast<uint32_t*>(static_cast<char*>(record) + offset);
}

// Profiles, executables and refusal steps all compare case-insensitively, so "base profile" finds
// the base profile.
bool same_name(const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) == 0; }

// The variable is read again and the file opened, appended to and closed for each line, so a test
// may read or delete the file between calls; a file that cannot be opened drops the line silently.
void trace(const std::string& line)
{
    const std::wstring path = env(L"NVAPI_STANDIN_TRACE");
    if (path.empty()) return;
    std::lock_guard<std::mutex> hold(trace_lock);
    const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const std::string text = line + "\r\n";
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);
}

// Declared ahead because refusal reads the .refuse file.
std::string read_file(const std::wstring& path);

// The status NVAPI_STANDIN_REFUSE gives `step` (optionally "step:HEXID"), or 0.
int refusal(const std::string& step, uint32_t setting_id = 0)
{
    // For step "SetSetting" and id 0xB0CC0875 this builds "SetSetting:B0CC0875"; same_name ignores
    // case, so a rule may write the hex digits in either case.
    char with_id[64];
    std::snprintf(with_id, sizeof with_id, "%s:%08X", step.c_str(), unsigned(setting_id));
    const std::wstring store = env(L"NVAPI_STANDIN_STORE");
    // Environment rules come first and the file's after them, so when both name a step the
    // environment's status wins; a missing .refuse file adds nothing.
    const std::string rules =
        narrow(env(L"NVAPI_STANDIN_REFUSE")) + "," + (store.empty() ? "" : read_file(store + L".refuse"));
    size_t start = 0;
    while (start < rules.size()) {
        // Rules are split at commas and line ends, so the .refuse file may hold one rule per line.
        size_t end = rules.find_first_of(",\r\n", start);
        if (end == std::string::npos) end = rules.size();
        const std::string rule = rules.substr(start, end - start);
        // The last '=' splits name from status and a rule without one is skipped; atoi makes a
        // status it cannot read 0, which returns ok and ends the search at that rule.
        const size_t equals = rule.rfind('=');
        if (equals != std::string::npos) {
            const std::string name = rule.substr(0, equals);
            // A plain step name matches every setting; the "step:HEXID" form matches only when the
            // caller passed a nonzero id.
            if (same_name(name, step) || (setting_id && same_name(name, with_id)))
                return std::atoi(rule.c_str() + equals + 1);
        }
        start = end + 1;
    }
    return ok;
}

bool may_write()
{
    // "yes" and "no" decide outright and "helper" looks for the switch anywhere in the command
    // line; any other value, unset included, asks the process token, and a token that cannot be
    // opened or queried means no.
    const std::wstring rule = env(L"NVAPI_STANDIN_ELEVATED");
    if (rule == L"yes") return true;
    if (rule == L"no") return false;
    if (rule == L"helper") return std::wcsstr(GetCommandLineW(), L"--smooth-motion=") != nullptr;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    const bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
                          elevation.TokenIsElevated;
    CloseHandle(token);
    return elevated;
}

// The refusal of a step that changes the store: a chosen status first, then the rights.
int write_refusal(const std::string& step, uint32_t setting_id = 0)
{
    // The chosen status is checked before the rights, so a test can make a step fail with a
    // particular status even in a process that may write.
    if (const int status = refusal(step, setting_id)) return status;
    return may_write() ? ok : invalid_user_privilege;
}

Session* session_of(void* handle) { return static_cast<Session*>(handle); }

// A profile handle counts only if it is one of this session's own Profiles; null or one from
// another session gives null, which the callers answer with -5.
Profile* profile_in(Session* session, void* handle)
{
    for (auto& profile : session->profiles)
        if (profile.get() == handle) return profile.get();
    return nullptr;
}

// When the store holds two profiles of the same name, the first in list order is the one found.
Profile* find_profile(Session* session, const std::string& name)
{
    for (auto& profile : session->profiles)
        if (same_name(profile->name, name)) return profile.get();
    return nullptr;
}

// Shares the file with writers and deleters so a test may replace it meanwhile; a file that cannot
// be opened reads as empty, and a failed read ends with what was read so far.
std::string read_file(const std::wstring& path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string text;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
    CloseHandle(file);
    return text;
}

void load_store(Session* session, const std::string& text)
{
    // A load replaces the whole session, freeing every Profile and so every profile handle given
    // out before it.
    session->profiles.clear();
    Profile* current = nullptr;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Lines may end in LF or CR LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The name is everything after "profile ", spaces included; app and setting lines before
        // the first profile, and lines of any other kind, are ignored.
        if (line.rfind("profile ", 0) == 0) {
            session->profiles.push_back(std::make_unique<Profile>());
            current = session->profiles.back().get();
            current->name = line.substr(8);
        } else if (current && line.rfind("app ", 0) == 0) {
            current->apps.push_back(line.substr(4));
        } else if (current && line.rfind("setting ", 0) == 0) {
            unsigned id = 0, value = 0;
            // For example "setting B0CC0875 1" gives id 0xB0CC0875 and value 1; a line that does
            // not scan both numbers is dropped.
            if (std::sscanf(line.c_str() + 8, "%x %u", &id, &value) == 2) current->settings.emplace_back(id, value);
        }
    }
    // Put first, so an empty or missing store still yields a base profile for GetBaseProfile.
    if (!find_profile(session, base_profile_name)) {
        session->profiles.insert(session->profiles.begin(), std::make_unique<Profile>());
        session->profiles.front()->name = base_profile_name;
    }
}

bool save_store(const Session* session, const std::wstring& path)
{
    // Profiles, apps and settings go out in list order, in the format load_store reads, ids as
    // eight upper-case hex digits.
    std::string text;
    for (const auto& profile : session->profiles) {
        text += "profile " + profile->name + "\r\n";
        for (const auto& app : profile->apps) text += "app " + app + "\r\n";
        for (const auto& [id, value] : profile->settings) {
            char line[64];
            std::snprintf(line, sizeof line, "setting %08X %u\r\n", unsigned(id), unsigned(value));
            text += line;
        }
    }
    // Replaced in one step, as the driver's own store is.
    const std::wstring temporary = path + L".new";
    // If the write or the move fails the store keeps its old contents and the caller gets false;
    // the .new file is not removed.
    const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A short write counts as failure.
    const bool wrote = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
    CloseHandle(file);
    return wrote && MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// --- The entry points ----------------------------------------------------------------------

int Initialize()
{
    // The fault comes before every other check, so it happens even with no store set; a refusal
    // rule for Initialize likewise wins over the missing-store answer.
    trace("Initialize");
    if (env(L"NVAPI_STANDIN_FAULT") == L"1") *static_cast<volatile int*>(nullptr) = 1;
    if (const int status = refusal("Initialize")) return status;
    if (env(L"NVAPI_STANDIN_STORE").empty()) return device_not_found;
    initialized = true;
    return ok;
}

int CreateSession(void** session)
{
    trace("CreateSession");
    // A refused CreateSession still needs a prior Initialize, since that check comes first.
    if (!initialized) return not_initialized;
    if (!session) return invalid_argument;
    if (const int status = refusal("CreateSession")) return status;
    *session = new Session;
    // The new Session belongs to the caller until DestroySession; it holds no profiles, not even
    // the base profile, until LoadSettings.
    return ok;
}

int DestroySession(void* session)
{
    trace("DestroySession");
    // Needs no Initialize; only a null handle is refused.
    if (!session) return invalid_argument;
    delete session_of(session);
    return ok;
}

int LoadSettings(void* session)
{
    trace("LoadSettings");
    if (!session) return invalid_argument;
    if (const int status = refusal("LoadSettings")) return status;
    // Every load rereads the store file, so changes another process saved since the last load are
    // seen; a missing file is not an error here.
    load_store(session_of(session), read_file(env(L"NVAPI_STANDIN_STORE")));
    return ok;
}

int SaveSettings(void* session)
{
    trace("SaveSettings");
    if (!session) return invalid_argument;
    // Both a refusal rule and a process without write rights stop the save before any file is
    // touched.
    if (const int status = write_refusal("SaveSettings")) return status;
    // A failed write is reported as -5.
    return save_store(session_of(session), env(L"NVAPI_STANDIN_STORE")) ? ok : invalid_argument;
}

int FindApplicationByName(void* session, const wchar_t* name, void** profile, void* application)
{
    trace("FindApplicationByName");
    if (!session || !name || !profile || !application) return invalid_argument;
    if (word_at(application, 0) != application_v4) return incompatible_struct_version;
    if (const int status = refusal("FindApplicationByName")) return status;
    const std::string wanted = narrow(name);
    // Searches every profile in list order and hands back the first holding the executable; the
    // caller's application record is checked for its version but nothing is written into it.
    for (auto& candidate : session_of(session)->profiles) {
        for (const auto& app : candidate->apps) {
            if (!same_name(app, wanted)) continue;
            *profile = candidate.get();
            return ok;
        }
    }
    return executable_not_found;
}

int FindProfileByName(void* session, const wchar_t* name, void** profile)
{
    trace("FindProfileByName");
    if (!session || !name || !profile) return invalid_argument;
    if (const int status = refusal("FindProfileByName")) return status;
    Profile* found = find_profile(session_of(session), narrow(name));
    if (!found) return profile_not_found;
    *profile = found;
    return ok;
}

int CreateProfile(void* session, void* info, void** profile)
{
    trace("CreateProfile");
    if (!session || !info || !profile) return invalid_argument;
    if (word_at(info, 0) != profile_v1) return incompatible_struct_version;
    if (const int status = write_refusal("CreateProfile")) return status;
    // The name is read only after the rights check, so a process that may not write gets -137 even
    // for an empty or taken name.
    const std::string name = name_at(info, profile_name_at);
    if (name.empty()) return invalid_argument;
    // Names are unique regardless of case; the new profile goes last and its address is the
    // handle.
    if (find_profile(session_of(session), name)) return profile_name_in_use;
    session_of(session)->profiles.push_back(std::make_unique<Profile>());
    session_of(session)->profiles.back()->name = name;
    *profile = session_of(session)->profiles.back().get();
    return ok;
}

int CreateApplication(void* session, void* profile, void* application)
{
    trace("CreateApplication");
    if (!session || !application) return invalid_argument;
    Profile* target = profile_in(session_of(session), profile);
    if (!target) return invalid_argument;
    if (word_at(application, 0) != application_v4) return incompatible_struct_version;
    if (const int status = write_refusal("CreateApplication")) return status;
    const std::string name = name_at(application, application_name_at);
    if (name.empty()) return invalid_argument;
    // An executable may belong to one profile only, the target included, so adding the same name
    // twice to one profile also gives -165.
    for (auto& other : session_of(session)->profiles)
        for (const auto& app : other->apps)
            if (same_name(app, name)) return executable_already_in_use;
    target->apps.push_back(name);
    return ok;
}

int GetBaseProfile(void* session, void** profile)
{
    trace("GetBaseProfile");
    if (!session || !profile) return invalid_argument;
    if (const int status = refusal("GetBaseProfile")) return status;
    *profile = find_profile(session_of(session), base_profile_name);
    return ok;
}

// `name` only labels the trace line; both forms consult the refusal rules as "GetSetting", so one
// "GetSetting:HEXID" rule covers GetSetting and GetSettingEx.
int get_setting(const char* name, void* session, void* profile, uint32_t id, void* setting)
{
    trace(name);
    if (!session || !setting) return invalid_argument;
    Profile* source = profile_in(session_of(session), profile);
    if (!source) return invalid_argument;
    if (word_at(setting, 0) != setting_v1) return incompatible_struct_version;
    if (const int status = refusal("GetSetting", id)) return status;
    // Only the id, a type of 0 and the current value are written into the caller's record, at
    // 4100, 4104 and 8220; the rest is left as the caller filled it.
    for (const auto& [stored_id, value] : source->settings) {
        if (stored_id != id) continue;
        word_at(setting, setting_id_at) = id;
        word_at(setting, setting_type_at) = 0;
        word_at(setting, setting_current_at) = value;
        return ok;
    }
    // Only this profile is searched; nothing falls back to the base profile.
    return setting_not_found;
}

int GetSetting(void* session, void* profile, uint32_t id, void* setting)
{
    return get_setting("GetSetting", session, profile, id, setting);
}

int GetSettingEx(void* session, void* profile, uint32_t id, void* setting, uint32_t* flags)
{
    // Flags must be given and zero; otherwise the answer is -5 before the shared checks, and no
    // trace line is written.
    if (!flags || *flags != 0) return invalid_argument;
    return get_setting("GetSettingEx", session, profile, id, setting);
}

int set_setting(const char* name, void* session, void* profile, void* setting)
{
    if (!session || !setting) return invalid_argument;
    Profile* target = profile_in(session_of(session), profile);
    if (!target) return invalid_argument;
    if (word_at(setting, 0) != setting_v1) return incompatible_struct_version;
    // The id comes from the caller's record, and the trace line naming it is written only once the
    // handle and version checks pass.
    const uint32_t id = word_at(setting, setting_id_at);
    char line[64];
    std::snprintf(line, sizeof line, "%s %08X", name, unsigned(id));
    trace(line);
    if (word_at(setting, setting_type_at) != 0) return invalid_argument;  // only 32-bit words here
    // A rule can name the setting as "SetSetting:HEXID"; SetSettingEx answers to the same rules.
    if (const int status = write_refusal("SetSetting", id)) return status;
    const uint32_t value = word_at(setting, setting_current_at);
    // An existing entry for the id is overwritten in place, otherwise the pair is appended;
    // nothing reaches the file until SaveSettings.
    for (auto& stored : target->settings) {
        if (stored.first != id) continue;
        stored.second = value;
        return ok;
    }
    target->settings.emplace_back(id, value);
    return ok;
}

int SetSetting(void* session, void* profile, void* setting) { return set_setting("SetSetting", session, profile, setting); }

int SetSettingEx(void* session, void* profile, void* setting, uint32_t reserved1, uint32_t reserved2)
{
    // Both reserved words must be zero.
    if (reserved1 || reserved2) return invalid_argument;
    return set_setting("SetSettingEx", session, profile, setting);
}

// Pairs an interface id with the function nvapi_QueryInterface hands back for it.
struct Entry {
    uint32_t id;
    void* function;
};

// Searched by exact id; each of GetSetting and SetSetting has two entries sharing one
// implementation.
const Entry entries[] = {
    {0x0150E828, reinterpret_cast<void*>(Initialize)},
    {0x0694D52E, reinterpret_cast<void*>(CreateSession)},
    {0xDAD9CFF8, reinterpret_cast<void*>(DestroySession)},
    {0x375DBD6B, reinterpret_cast<void*>(LoadSettings)},
    {0xFCBC7E14, reinterpret_cast<void*>(SaveSettings)},
    {0xEEE566B2, reinterpret_cast<void*>(FindApplicationByName)},
    {0x7E4A9A0B, reinterpret_cast<void*>(FindProfileByName)},
    {0xCC176068, reinterpret_cast<void*>(CreateProfile)},
    {0x4347A9DE, reinterpret_cast<void*>(CreateApplication)},
    {0xDA8466A0, reinterpret_cast<void*>(GetBaseProfile)},
    {0xEA99498D, reinterpret_cast<void*>(GetSettingEx)},
    {0x73BF8338, reinterpret_cast<void*>(GetSetting)},
    {0x8A2CF5F5, reinterpret_cast<void*>(SetSettingEx)},
    {0x577DD202, reinterpret_cast<void*>(SetSetting)},
};

bool listed_missing(uint32_t id)
{
    // The search is case-sensitive, so listed ids must be written as eight upper-case hex digits;
    // each may carry a leading 0x or 0X.
    const std::string missing = narrow(env(L"NVAPI_STANDIN_MISSING"));
    char text[16];
    std::snprintf(text, sizeof text, "%08X", unsigned(id));
    for (size_t at = missing.find(text); at != std::string::npos; at = missing.find(text, at + 1)) {
        // A hit counts only as a whole item, e.g. "0x8A2CF5F5" between commas, so an id inside a
        // longer run of digits is not taken.
        const bool starts = at == 0 || missing[at - 1] == ',' || missing[at - 1] == 'x' || missing[at - 1] == 'X';
        const bool ends = at + 8 == missing.size() || missing[at + 8] == ',';
        if (starts && ends) return true;
    }
    return false;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    // Only process attach does anything; every other reason just succeeds.
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    // Returning FALSE on attach makes the loading call fail.
    if (env(L"NVAPI_STANDIN_ABSENT") == L"1") return FALSE;
    // Records the loading process's command line, so a test can tell which process loaded the
    // library.
    trace("load " + narrow(GetCommandLineW()));
    return TRUE;
}

extern "C" void* nvapi_QueryInterface(uint32_t id)
{
    char line[32];
    std::snprintf(line, sizeof line, "query %08X", unsigned(id));
    trace(line);
    // The missing list is checked before the table, so it can hide an id the table knows; an id
    // not in the table also gives null.
    if (listed_missing(id)) return nullptr;
    for (const Entry& entry : entries)
        if (entry.id == id) return entry.function;
    return nullptr;
}
