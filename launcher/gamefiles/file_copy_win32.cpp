/*
 * Windows versions of the copy code's platform steps. A file is identified by its volume serial
 * number and file index, read through an open handle. The replace goes through MoveFileExW, and a
 * new file is created with CREATE_NEW and handed to C stdio as a FILE.
 */
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "gamefiles/file_copy.hpp"

namespace fs = std::filesystem;

namespace {

bool file_identity(const fs::path& path, BY_HANDLE_FILE_INFORMATION& info)
{
    // No access asked and every sharing allowed: a file that another program holds open
    // (the running game, a player's tool) can still be identified.
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(file, &info) != FALSE;
    CloseHandle(file);
    return ok;
}

}  // namespace

bool same_file(const fs::path& a, const fs::path& b)
{
    BY_HANDLE_FILE_INFORMATION first, second;
    return file_identity(a, first) && file_identity(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

bool move_replacing(const fs::path& from, const fs::path& to)
{
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

std::FILE* open_new_file(const fs::path& path)
{
    // Only an already missing file lets the create go ahead; any other delete failure returns
    // null.
    if (!DeleteFileW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) return nullptr;
    const HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    // Until _open_osfhandle succeeds the handle is still ours to close; afterwards the descriptor
    // owns it, and after _fdopen the FILE owns the descriptor.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (!file) _close(fd);
    return file;
}
