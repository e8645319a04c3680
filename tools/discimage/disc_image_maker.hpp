// Makes original-Xbox disc images (XDVDFS) for tests and the demo: well-formed volumes
// from a list of files, and the raw pieces (entries, descriptors) to build damaged ones.
// Images are sparse: only written ranges are kept; everything else reads as zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace discimage {

inline constexpr std::uint32_t sector_size = 2048;
inline constexpr std::string_view magic = "MICROSOFT*XBOX*MEDIA";
inline constexpr std::uint64_t partition_offsets[4] = {0x00000000, 0x18300000, 0x0FD90000, 0x02080000};

struct SparseImage {
    std::uint64_t size = 0;                                              // grows with every write
    std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> pieces;  // later pieces win

    void write(std::uint64_t offset, const std::vector<std::uint8_t>& bytes);
    // Copies up to `count` bytes at `offset` (zeros between pieces); returns how many lie
    // before the image's end.
    std::size_t read(std::uint64_t offset, void* into, std::size_t count) const;
};

// A file of the image: its path inside the image ("audio/xbox367.xwb", '/' or '\\') and bytes.
struct ImageFile {
    std::string path;
    std::vector<std::uint8_t> data;
};

// Where a laid-out volume put a file or directory.
struct Placed {
    std::string path;
    std::uint32_t sector = 0;
    std::uint32_t size = 0;
};

// Lays out a well-formed volume at `partition_offset`: the descriptor in its sector 32 (with
// `volume_magic`), each directory a balanced tree whose entries never cross a sector (the
// rest of a sector is 0xFF padding), files after the directories. Returns every placement,
// the root directory first (path "").
std::vector<Placed> add_volume(SparseImage& image, std::uint64_t partition_offset, const std::vector<ImageFile>& files,
                               std::string_view volume_magic = magic);

// One directory entry as stored: left and right subtree offsets (in units of 4 bytes), start
// sector, size, attributes, name length and name, zero-padded to a multiple of 4 bytes.
std::vector<std::uint8_t> encode_entry(std::uint16_t left, std::uint16_t right, std::uint32_t sector, std::uint32_t size,
                                       std::string_view name, std::uint8_t attributes = 0x80);

// The volume descriptor at partition offset + 0x10000.
void write_descriptor(SparseImage& image, std::uint64_t partition_offset, std::uint32_t root_sector,
                      std::uint32_t root_size, std::string_view volume_magic = magic);

// Writes the image as a file of image.size bytes, leaving holes where nothing was written.
bool save(const SparseImage& image, const std::filesystem::path& path);

}  // namespace discimage
