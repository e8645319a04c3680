#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <string>

#include "driverprofile/smooth_motion.hpp"
#include "gamefiles/paths.hpp"
#include "settings/file_replace.hpp"
#include "settings/save_failure.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_text.hpp"
#include "shell/launcher_state.hpp"

namespace fs = std::filesystem;

namespace {

// Far beyond any real settings file; a larger one is not ours and is not read into memory.
constexpr LONGLONG largest_settings_file = 16 * 1024 * 1024;

// Why the last step of a replacing write failed, kept by the failing step itself: the
// clean-up that follows it sets the system's last error again.
thread_local DWORD last_failure = 0;

bool failed()
{
    last_failure = GetLastError();
    return false;
}

bool write_whole(const fs::path& path, std::string_view bytes)
{
    // Readers may hold the file (the running game); they keep reading while it is rewritten.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return failed();
    bool ok = SetEndOfFile(file) != FALSE;
    size_t written = 0;
    while (ok && written < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - written, 1 << 20));
        DWORD done = 0;
        ok = WriteFile(file, bytes.data() + written, chunk, &done, nullptr) && done == chunk;
        written += done;
    }
    ok = ok && FlushFileBuffers(file);
    if (!ok) failed();
    CloseHandle(file);
    return ok;
}

bool replace(const fs::path& from, const fs::path& to)
{
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE ||
           failed();
}

// The system's reason, short and in the middle of a sentence: the few a player meets
// in their own words, the others as the system words them without the final full stop.
std::string reason_of(DWORD error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_WRITE_PROTECT: return "the disk is write-protected";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "the disk is full";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return "the file is in use by another program";
    }
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring reason = length ? std::wstring(text, length) : std::wstring();
    LocalFree(text);
    while (!reason.empty() && (iswspace(reason.back()) || reason.back() == L'.')) reason.pop_back();
    if (reason.empty()) return "error " + std::to_string(error);
    reason[0] = towlower(reason[0]);
    return to_utf8(reason);
}

void remove(const fs::path& path) { DeleteFileW(path.c_str()); }

constexpr FileReplaceOps win32_file_ops = {write_whole, replace, remove};

}  // namespace

std::string read_settings_text(const fs::path& path)
{
    // Full sharing: the launcher's replace must never fail because the game is reading.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string text;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart <= largest_settings_file) {
        text.resize(static_cast<size_t>(size.QuadPart));
        DWORD done = 0;
        if (!ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &done, nullptr)) done = 0;
        text.resize(done);
    }
    CloseHandle(file);
    return text;
}

Settings read_settings(const fs::path& path) { return parse_settings(read_settings_text(path)); }

void load_settings(LauncherState& state)
{
    state.settings = read_settings(settings_path());

    // Without an NVIDIA driver (-1) the file's choice stays as it is.
    const int driver_state = read_smooth_motion_state();
    state.smooth_motion_state = driver_state;
    state.settings.frame_generation = reconcile_frame_generation(state.settings.frame_generation, driver_state);
    state.driver_smooth_motion_on = driver_state == 1;
    state.applied_frame_generation = state.settings.frame_generation;
}

std::string save_settings_file(const Settings& settings, const fs::path& path)
{
    const std::string text = print_settings(settings, read_settings_text(path));
    if (text.empty()) return unprintable_settings_reason;
    last_failure = 0;
    if (write_file_replacing(path, text, win32_file_ops)) return {};
    return reason_of(last_failure);
}

std::string save_settings(const Settings& settings) { return save_settings_file(settings, settings_path()); }
