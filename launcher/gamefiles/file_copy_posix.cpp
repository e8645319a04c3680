// The copying code's platform steps outside Windows, where the native tests run it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "gamefiles/file_copy.hpp"

namespace fs = std::filesystem;

// Device and inode together identify a file, so two hard links to it compare equal; a path that
// cannot be stat'd makes the answer false.
bool same_file(const fs::path& a, const fs::path& b)
{
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool move_replacing(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    fs::rename(from, to, error);
    return !error;
}

std::FILE* open_new_file(const fs::path& path)
{
    // Unlinking first lets O_EXCL below refuse any name that reappears in between; a name that was
    // already absent (ENOENT) is no obstacle.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) return nullptr;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    if (!file) close(fd);
    return file;
}
