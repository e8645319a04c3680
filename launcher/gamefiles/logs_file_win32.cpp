#include "gamefiles/logs_file_win32.hpp"

#include <string>

#include "gamefiles/paths.hpp"

namespace {
struct OwnedHandle {
    HANDLE value;
    ~OwnedHandle()
    {
        if (value != INVALID_HANDLE_VALUE) CloseHandle(value);
    }
    bool valid() const { return value != INVALID_HANDLE_VALUE; }
};

// Where the system says the handle's object lives, without a trailing backslash.
std::wstring final_path(HANDLE handle)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), DWORD(path.size()), VOLUME_NAME_DOS);
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(length);
    }
    if (!path.empty() && path.back() == L'\\') path.pop_back();
    return path;
}

bool same_path(const std::wstring& a, const std::wstring& b)
{
    return !a.empty() && CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// The opened object is the plain folder or file at `expected`. Windows opens a link itself
// under FILE_FLAG_OPEN_REPARSE_POINT and marks it; Wine resolves a Unix link anyway, which
// shows in the final path.
bool is_plain(HANDLE handle, const std::wstring& expected, bool folder)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return false;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return false;
    if (((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != folder) return false;
    if (!folder && info.nNumberOfLinks != 1) return false;
    return same_path(final_path(handle), expected);
}
}  // namespace

HANDLE open_in_logs(const wchar_t* name, DWORD access, DWORD share, DWORD disposition)
{
    const std::filesystem::path home = launcher_dir();
    if (home.empty()) return INVALID_HANDLE_VALUE;
    // The launcher's own folder may sit behind links of the player's system; only what
    // lies below it must be plain.
    const OwnedHandle home_handle{CreateFileW(home.c_str(), FILE_READ_ATTRIBUTES,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    if (!home_handle.valid()) return INVALID_HANDLE_VALUE;
    const std::wstring home_path = final_path(home_handle.value);
    if (home_path.empty()) return INVALID_HANDLE_VALUE;

    const std::filesystem::path logs = home / L"logs";
    CreateDirectoryW(logs.c_str(), nullptr);
    // Held without delete sharing until the file is open: `logs` cannot be renamed away and
    // replaced by a link between the check and the open below.
    const OwnedHandle folder{CreateFileW(logs.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
    const std::wstring folder_path = home_path + L"\\logs";
    if (!folder.valid() || !is_plain(folder.value, folder_path, true)) return INVALID_HANDLE_VALUE;

    const HANDLE file = CreateFileW((logs / name).c_str(), access | FILE_READ_ATTRIBUTES, share, nullptr,
                                    disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
    if (!is_plain(file, folder_path + L"\\" + name, false)) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}
