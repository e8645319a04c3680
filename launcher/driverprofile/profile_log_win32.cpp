/*
 * Appends to the driver-profile log in the logs folder and reads it back on Windows. Each step
 * opens the file, writes one formatted line and closes it; the reader streams the whole file
 * through LastLogLine to get the last line's detail.
 */
#include <windows.h>

#include <string>

#include "driverprofile/profile_log.hpp"
#include "gamefiles/logs_file_win32.hpp"
#include "gamefiles/paths.hpp"

namespace {
bool process_is_elevated()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    // If the query fails, the process counts as not elevated, and the line lacks the administrator
    // mark.
    const bool known = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
    CloseHandle(token);
    return known && elevation.TokenIsElevated != 0;
}
}  // namespace

void log_profile_step(const char* label, int status)
{
    // Shared both ways: the launcher and its elevated copy append to the same file.
    const HANDLE file = open_in_logs(L"nvidia_profile.log", FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     OPEN_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    const LogTime time{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
    const std::string line = format_profile_log_line(time, label, status, process_is_elevated());
    DWORD written = 0;
    // A failed or short write is ignored, as is the written count.
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

std::string read_profile_log_detail()
{
    const HANDLE file = CreateFileW((logs_dir() / L"nvidia_profile.log").c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return no_log_reason;
    LastLogLine last;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) last.feed(std::string_view(chunk, got));
    CloseHandle(file);
    return last.detail();
}
