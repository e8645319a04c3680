// Read-only access to the game partition of an original-Xbox disc image (XDVDFS):
// find the partition, look names up in directories, read a file's bytes.
//
// The reader trusts nothing in the image: a directory tree that loops ends its search, and
// a size larger than what the image still holds fails as a short read without allocating it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

inline constexpr std::uint32_t xdvdfs_sector_size = 2048;
inline constexpr std::uint64_t xdvdfs_descriptor_offset = 0x10000;  // sector 32 of the partition
inline constexpr std::string_view xdvdfs_magic = "MICROSOFT*XBOX*MEDIA";

// Where the game partition may start, in the order they are tried.
inline constexpr std::uint64_t xdvdfs_partition_offsets[4] = {0x00000000, 0x18300000, 0x0FD90000, 0x02080000};

// How far into a directory an entry can lie: the last offset a 16-bit subtree value
// reaches (0xFFFF units of 4 bytes) plus the largest entry (14 bytes and a 255-byte name).
inline constexpr std::uint32_t xdvdfs_directory_reach = 0xFFFF * 4 + 14 + 255;

struct XdvdfsVolume {
    std::uint64_t partition_offset = 0;
    std::uint32_t root_sector = 0;
    std::uint32_t root_size = 0;
};

struct XdvdfsEntry {
    std::uint32_t sector = 0;
    std::uint32_t size = 0;
};

// The image's bytes: copies up to `count` bytes found at `offset` into `into` and returns how
// many arrived; fewer than asked means the image ends there or could not be read.
using ImageRead = std::function<std::size_t(std::uint64_t offset, void* into, std::size_t count)>;

// An image held by a binary input stream. The stream's error state is cleared before every
// seek, so one failed read does not block the next.
ImageRead stream_image(std::istream& stream);

// An image file opened for reading, shared with other readers and writers; null when it
// cannot be opened. Offsets beyond 4 GiB work on every platform.
struct ImageFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using ImageFile = std::unique_ptr<std::FILE, ImageFileCloser>;
ImageFile open_image_file(const std::filesystem::path& path);
ImageRead file_image(std::FILE* file);

// The first partition offset whose sector 32 starts with the magic (byte for byte); later
// offsets are not tried even when a lookup inside it then fails. None when no offset has it.
std::optional<XdvdfsVolume> probe_volume(const ImageRead& image);

// Looks `name` up, without regard to ASCII letter case, in the directory of `size` bytes at
// `sector` of the partition. Every reachable entry is visited once, right subtree before left;
// no more than xdvdfs_directory_reach bytes of the directory are read.
std::optional<XdvdfsEntry> find_entry(const ImageRead& image, std::uint64_t partition_offset, std::uint32_t sector,
                                      std::uint32_t size, std::string_view name);

// Exactly `size` bytes at `sector` of the partition, or none when fewer are there or there is
// no memory for them.
std::optional<std::vector<std::uint8_t>> read_extent(const ImageRead& image, std::uint64_t partition_offset,
                                                     std::uint32_t sector, std::uint32_t size);

// Looks a path up from the root, one component at a time ("audio\\xbox367.xwb"; '/' also
// separates). None when a component is missing or the path is empty.
std::optional<XdvdfsEntry> find_path(const ImageRead& image, const XdvdfsVolume& volume, std::string_view path);

// The file system's little-endian fields and its names compared as lookups compare them,
// for readers of its structures beside this one.
std::uint16_t xdvdfs_u16(const std::uint8_t* bytes);
std::uint32_t xdvdfs_u32(const std::uint8_t* bytes);
bool xdvdfs_same_name(std::string_view a, std::string_view b);
