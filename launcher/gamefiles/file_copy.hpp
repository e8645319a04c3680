// Copying the player's files into the launcher's folders (the disc image, the Vulkan
// layer) so that a failure never costs them what they had: the copy goes to a temporary
// name beside the target and only a complete copy takes the target's place.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>

// Shared between the copying thread and the one watching it.
struct CopyProgress {
    std::atomic<std::uint64_t> copied{0};
    std::atomic<std::uint64_t> total{0};  // the source's size when the copy started
    std::atomic<bool> cancel{false};
};

enum class CopyResult { copied, same_file, failed, cancelled };

// Bytes read and written per step, as cp reads them: large enough that the per-call cost
// (higher under Wine) vanishes, small enough that a chunk just read is still in the
// processor's cache when it is written. Chunks of several MiB measured clearly slower.
inline constexpr std::size_t copy_chunk_size = std::size_t(256) << 10;

// --- Platform steps (file_copy_win32.cpp, elsewhere file_copy_posix.cpp) ------------------

// Both paths exist and name one file (the same file, or hard links to it).
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);
// Puts `from` in the place of `to` in one step, replacing `to` if it exists.
bool move_replacing(const std::filesystem::path& from, const std::filesystem::path& to);
// Opens `path` for writing as a new, empty file, removing whatever had that name first.
// Never by truncating: a file cut to nothing and written again is flushed to the disk
// when it is closed (ext4 does so, under Wine too), and the copy would wait for that.
std::FILE* open_new_file(const std::filesystem::path& path);

// --- Portable -----------------------------------------------------------------------------

// Where a copy meant for `target` is written until it is complete: the target's name with
// ".part" added, which no reader of the folder takes for the real file.
std::filesystem::path copy_temp_path(const std::filesystem::path& target);

// Writes a new `to` holding the bytes of `from`. Anything short of a whole copy (a read or
// write error, a source that changed size while read, a cancel) removes `to` again.
CopyResult copy_file_to(const std::filesystem::path& from, const std::filesystem::path& to,
                        CopyProgress* progress = nullptr);

// Replaces `to` with a copy of `from`: nothing to do when they are one file; otherwise the
// copy goes to copy_temp_path(to) and takes the place of `to` only when complete.
CopyResult replace_with_copy(const std::filesystem::path& from, const std::filesystem::path& to);
