// Scratch folders, real files and child processes for the Windows tests.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace scratch {

namespace fs = std::filesystem;

// A build path handed over by ctest (a host path) as the Windows path Wine maps it to.
inline fs::path from_environment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value) return {};
    std::string text = value;
    if (text.front() != '/') return fs::path(text);
    for (char& c : text)
        if (c == '/') c = '\\';
    return fs::path("Z:" + text);
}

// Removes a folder and everything in it, also below the classic path limit (a test makes
// such folders on purpose). A program that was just ended may still hold its file for a
// moment, so a failure is retried for a few seconds.
inline bool remove_folder(const fs::path& folder)
{
    std::wstring root = fs::absolute(folder).native();
    if (root.rfind(L"\\\\?\\", 0) != 0) root = L"\\\\?\\" + root;
    const auto remove_tree = [](const std::wstring& path, auto& self) -> void {
        WIN32_FIND_DATAW entry;
        const HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = entry.cFileName;
                if (name == L"." || name == L"..") continue;
                const std::wstring child = path + L"\\" + name;
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                    // A link: removed itself, never what it points to.
                    if (!RemoveDirectoryW(child.c_str())) DeleteFileW(child.c_str());
                } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    self(child, self);
                } else {
                    SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileW(child.c_str());
                }
            } while (FindNextFileW(find, &entry));
            FindClose(find);
        }
        RemoveDirectoryW(path.c_str());
    };
    for (int attempt = 0; attempt < 50; ++attempt) {
        remove_tree(root, remove_tree);
        if (GetFileAttributesW(root.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
        Sleep(100);
    }
    return false;
}

// The test program's own folder under the temporary folder, "vandrels-test-<process id>",
// removed with all it holds when the program ends. Made the first time, it also removes
// the folders of earlier test programs that are gone (a crash or a killed run).
class ScratchRoot {
public:
    ScratchRoot()
    {
        wchar_t temp[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temp);
        const std::wstring prefix = L"vandrels-test-";
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(temp, ignored)) {
            const std::wstring name = entry.path().filename().native();
            if (name.rfind(prefix, 0) != 0 || !entry.is_directory(ignored)) continue;
            const DWORD owner = wcstoul(name.c_str() + prefix.size(), nullptr, 10);
            if (!process_alive(owner)) remove_folder(entry.path());
        }
        path = fs::path(temp) / (prefix + std::to_wstring(GetCurrentProcessId()));
    }
    ~ScratchRoot() { remove_folder(path); }
    ScratchRoot(const ScratchRoot&) = delete;
    ScratchRoot& operator=(const ScratchRoot&) = delete;

    fs::path path;

private:
    static bool process_alive(DWORD id)
    {
        if (id == GetCurrentProcessId()) return true;
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
        if (!process) return false;
        DWORD code = 0;
        const bool alive = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
        CloseHandle(process);
        return alive;
    }
};

inline const fs::path& root()
{
    static ScratchRoot root;
    return root.path;
}

// A fresh, empty folder under the test program's scratch root.
inline fs::path fresh_folder(const std::wstring& name)
{
    const fs::path folder = root() / name;
    remove_folder(folder);
    fs::create_directories(folder);
    return folder;
}

// A fresh folder for one test, removed when the test is done with it.
class Folder {
public:
    explicit Folder(const std::wstring& name) : path_(fresh_folder(name)) {}
    ~Folder() { remove_folder(path_); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const fs::path& path() const { return path_; }
    operator const fs::path&() const { return path_; }
    fs::path operator/(const fs::path& child) const { return path_ / child; }

private:
    fs::path path_;
};

// Creates every missing folder of `path`; also for extended-length paths, which
// std::filesystem does not split correctly.
inline bool create_folders(const std::wstring& path)
{
    size_t start = path.rfind(L"\\\\?\\", 0) == 0 ? 4 : 0;
    start = path.find(L'\\', start);  // the drive's root
    while (start != std::wstring::npos) {
        const size_t end = path.find(L'\\', start + 1);
        const std::wstring prefix = path.substr(0, end);
        if (!CreateDirectoryW(prefix.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
        start = end;
    }
    return true;
}

inline std::string read_bytes(const fs::path& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<missing>";
    std::string bytes;
    char buffer[65536];
    DWORD done = 0;
    while (ReadFile(file, buffer, sizeof buffer, &done, nullptr) && done > 0) bytes.append(buffer, done);
    CloseHandle(file);
    return bytes;
}

inline bool write_bytes(const fs::path& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD done = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) && done == bytes.size();
    CloseHandle(file);
    return ok;
}

// A file of exactly `size` bytes (sparse where the file system allows).
inline bool sized_file(const fs::path& path, LONGLONG size)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER end;
    end.QuadPart = size;
    const bool ok = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return ok;
}

// Starts `exe` the way the launcher starts the game: its quoted path as the whole command
// line (plus `arguments`) and its folder as current folder. Returns the process handle.
inline HANDLE start(const fs::path& exe, const std::wstring& arguments = L"")
{
    std::wstring command = L"\"" + exe.native() + L"\"";
    if (!arguments.empty()) command += L" " + arguments;
    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION process{};
    // A current folder cannot be deeper than the classic path limit; such a child inherits ours.
    const std::wstring folder = exe.parent_path().native();
    const wchar_t* current = folder.size() < MAX_PATH - 1 ? folder.c_str() : nullptr;
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, current, &startup,
                        &process))
        return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

// Waits for a started process; its exit code, or -1 when it does not end in time.
inline long finish(HANDLE process, DWORD timeout_ms = 60000)
{
    if (!process) return -2;
    DWORD code = 0;
    const bool ended = WaitForSingleObject(process, timeout_ms) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code);
    if (!ended) TerminateProcess(process, 99);
    CloseHandle(process);
    return ended ? static_cast<long>(code) : -1;
}

inline long run(const fs::path& exe, const std::wstring& arguments = L"")
{
    return finish(start(exe, arguments));
}

}  // namespace scratch
