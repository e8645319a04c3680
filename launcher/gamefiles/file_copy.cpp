#include "gamefiles/file_copy.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File open_file(const fs::path& path, bool for_writing)
{
#ifdef _WIN32
    File file(for_writing ? open_new_file(path) : _wfopen(path.c_str(), L"rb"));
#else
    File file(for_writing ? open_new_file(path) : std::fopen(path.c_str(), "rb"));
#endif
    // The copy hands whole chunks to the system; a stream buffer would only add a copy.
    if (file) std::setvbuf(file.get(), nullptr, _IONBF, 0);
    return file;
}

CopyResult copy_bytes(std::FILE* in, std::FILE* out, std::uint64_t expected, CopyProgress* progress)
{
    std::vector<char> buffer(copy_chunk_size);
    std::uint64_t copied = 0;
    for (;;) {
        if (progress && progress->cancel.load()) return CopyResult::cancelled;
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
        if (got > 0 && std::fwrite(buffer.data(), 1, got, out) != got) return CopyResult::failed;
        copied += got;
        if (progress) progress->copied.store(copied);
        if (got < buffer.size()) break;
    }
    // A source cut short (or grown) while it was read is no faithful copy.
    if (std::ferror(in) || copied != expected) return CopyResult::failed;
    return std::fflush(out) == 0 ? CopyResult::copied : CopyResult::failed;
}

}  // namespace

#ifndef _WIN32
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
    if (unlink(path.c_str()) != 0 && errno != ENOENT) return nullptr;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    if (!file) close(fd);
    return file;
}
#endif

fs::path copy_temp_path(const fs::path& target)
{
    fs::path path = target;
    path += ".part";
    return path;
}

CopyResult copy_file_to(const fs::path& from, const fs::path& to, CopyProgress* progress)
{
    CopyResult result = CopyResult::failed;
    {
        std::error_code error;
        const std::uint64_t size = fs::file_size(from, error);
        File in = error ? nullptr : open_file(from, false);
        if (!in) return CopyResult::failed;
        if (progress) {
            progress->copied.store(0);
            progress->total.store(size);
        }
        File out = open_file(to, true);
        if (!out) return CopyResult::failed;
        result = copy_bytes(in.get(), out.get(), size, progress);
        if (std::fclose(out.release()) != 0 && result == CopyResult::copied) result = CopyResult::failed;
    }
    if (result != CopyResult::copied) {
        std::error_code ignored;
        fs::remove(to, ignored);
    }
    return result;
}

CopyResult replace_with_copy(const fs::path& from, const fs::path& to)
{
    // Copying a file onto itself would empty it before a byte is read.
    if (same_file(from, to)) return CopyResult::same_file;
    const fs::path temp = copy_temp_path(to);
    const CopyResult result = copy_file_to(from, temp);
    if (result != CopyResult::copied) return result;
    if (move_replacing(temp, to)) return CopyResult::copied;
    std::error_code ignored;
    fs::remove(temp, ignored);
    return CopyResult::failed;
}
