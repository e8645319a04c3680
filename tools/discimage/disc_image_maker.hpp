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
// A file whose `length` is larger than its data runs on as zeros that are never stored, so
// a full-size image of thousands of files stays small.
struct ImageFile {
    std::string path;
    std::vector<std::uint8_t> data;
    std::uint32_t length = 0;
};

// Where a laid-out volume put a file or directory, and where its entry lies in the image
// (0 for the root, which has none).
struct Placed {
    std::string path;
    std::uint32_t sector = 0;
    std::uint32_t size = 0;
    std::uint64_t entry_offset = 0;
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

// Makes the entry of `entry` name another extent: a directory pointing back at an
// ancestor, a file moved past the image's end.
void repoint(SparseImage& image, const Placed& entry, std::uint32_t sector, std::uint32_t size);

// The game-region flags of an executable's certificate, as the console defines them.
inline constexpr std::uint32_t region_north_america = 0x1;
inline constexpr std::uint32_t region_japan = 0x2;
inline constexpr std::uint32_t region_rest_of_world = 0x4;
inline constexpr std::uint32_t region_free = region_north_america | region_japan | region_rest_of_world;

// A console executable (default.xbe) of `length` bytes, zeros after its headers: the image
// header with its magic, base address and certificate address, and the certificate with
// these game-region flags. Only what a reader of the header needs is filled in.
std::vector<std::uint8_t> executable(std::uint32_t game_regions, std::uint32_t length = 0x3000);

// A tree like a real game disc's: default.xbe (North America) and the title music's bank
// in audio/, then `count` files in a few hundred folders up to four deep, sizes spread
// from a few KiB to tens of MiB and scaled so that the files fill `total_bytes`. Only the
// executable and the bank hold bytes; the same seed gives the same tree.
std::vector<ImageFile> game_like_tree(std::size_t count, std::uint64_t total_bytes, std::uint32_t seed = 1);

// Writes the image as a file of image.size bytes, leaving holes where nothing was written.
bool save(const SparseImage& image, const std::filesystem::path& path);

}  // namespace discimage
