/*
 * Copies one file into another in chunks of copy_chunk_size, through unbuffered streams.
 * copy_file_to records the source size, creates the destination with open_new_file, runs
 * copy_bytes and deletes the destination on any result but copied. replace_with_copy copies into
 * the ".part" name beside the target first, and only then moves it over the target. A caller's
 * CopyProgress gets the total before the copy starts and the running count after every chunk, and
 * its cancel flag is checked before each chunk.
 */
#include "gamefiles/file_copy.hpp"

#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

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

// Reads until a chunk comes back short, so a cancel takes effect within one chunk. A source that
// shrank or grew during the copy fails: if 5 GiB were expected but 4 arrived, copied differs from
// expected.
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


// "game.iso" becomes "game.iso.part".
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
        // A size that cannot be read fails before the source is opened.
        File in = error ? nullptr : open_file(from, false);
        if (!in) return CopyResult::failed;
        if (progress) {
            progress->copied.store(0);
            progress->total.store(size);
        }
        File out = open_file(to, true);
        if (!out) return CopyResult::failed;
        result = copy_bytes(in.get(), out.get(), size, progress);
        // fclose flushes what is still pending, so its failure fails the copy. release hands the
        // stream over so it is not closed a second time.
        if (std::fclose(out.release()) != 0 && result == CopyResult::copied) result = CopyResult::failed;
    }
    // Also removes what a cancelled or failed copy left behind.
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
    // When the move is refused, the target stays as it was and only the temporary copy goes.
    if (move_replacing(temp, to)) return CopyResult::copied;
    std::error_code ignored;
    fs::remove(temp, ignored);
    return CopyResult::failed;
}
