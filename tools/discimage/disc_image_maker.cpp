/*
 * Builds XDVDFS volumes into a SparseImage, which keeps each write as a separate piece and
 * overlays them in order when it is read or saved. add_volume turns the file paths into a tree of
 * Nodes and sorts each directory's children by upper-cased name. It lays each directory out as a
 * balanced binary tree of entries, then gives sectors to directories and files and writes file
 * data, directory sectors and the descriptor. repoint and the exported encoders let callers alter
 * a laid-out volume afterwards, and game_like_tree feeds add_volume a seeded file list that holds
 * almost no bytes.
 */
#include "disc_image_maker.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>

namespace discimage {

namespace {

// Stores the value little-endian, low byte first; put_u32 does the same over four bytes.
void put_u16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value)
{
    out[at] = std::uint8_t(value);
    out[at + 1] = std::uint8_t(value >> 8);
}

void put_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) out[at + i] = std::uint8_t(value >> (8 * i));
}

// Upper-cases ASCII letters only. It is used both to match names regardless of case and to set the
// sort order of each directory's entries.
std::string upper(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return result;
}

std::uint32_t sectors_for(std::uint64_t bytes)
{
    // Rounds up to whole sectors: 0 bytes gives 0, 2048 gives 1 and 2049 gives 2.
    return std::uint32_t((bytes + sector_size - 1) / sector_size);
}

struct Node {
    std::string name;
    std::string path;
    bool is_directory = false;
    const ImageFile* file = nullptr;
    // Parents own their children through unique_ptr, so the Node pointers gathered by collect stay
    // valid while children are sorted.
    std::vector<std::unique_ptr<Node>> children;  // directories only, sorted as the console does
    std::vector<std::uint32_t> entry_offsets;     // byte offset of each child's entry
    // An offset of 0 means there is no subtree. This is never ambiguous, because offset 0 always
    // holds the tree's root entry, which is never anyone's child.
    std::vector<std::uint16_t> left, right;       // each child's subtrees, in units of 4 bytes
    std::uint32_t sector = 0;
    std::uint32_t size = 0;
    // This is the absolute byte offset in the image of this node's entry inside its parent
    // directory; it stays 0 for the root.
    std::uint64_t entry_offset = 0;
};

Node* child_named(Node& directory, const std::string& name)
{
    // The match ignores case, so "Audio/a" and "audio/b" share one directory, which keeps the
    // first spelling seen.
    for (auto& child : directory.children)
        if (upper(child->name) == upper(name)) return child.get();
    return nullptr;
}

std::vector<std::string> split_path(std::string_view path)
{
    std::vector<std::string> parts;
    while (!path.empty()) {
        // Either separator splits the path. Empty parts from leading, doubled or trailing
        // separators are dropped: "/a//b/" gives {"a", "b"}.
        const std::size_t end = path.find_first_of("\\/");
        if (end != 0) parts.emplace_back(path.substr(0, end));
        path = end == std::string_view::npos ? std::string_view() : path.substr(end + 1);
    }
    return parts;
}

std::size_t entry_size(const Node& node)
{
    // A 14-byte fixed part plus the name, rounded up to 4 bytes. For example, "default.xbe" (11
    // chars) takes 14 + 11 = 25, rounded to 28.
    return (14 + node.name.size() + 3) / 4 * 4;
}

// Balanced tree over children[first, last): returns the index of its root and lays out its
// entries in pre-order, never letting an entry cross a sector.
int lay_out(Node& directory, int first, int last, std::uint32_t& next_offset)
{
    if (first >= last) return -1;
    const int middle = first + (last - first) / 2;
    const std::size_t bytes = entry_size(*directory.children[middle]);
    // If the entry would run past the current sector, it moves to the start of the next one. For
    // example, with next_offset at 2040 and a 16-byte entry, 2056 > 2048, so the entry goes to
    // 2048.
    if (next_offset % sector_size + bytes > sector_size) next_offset = (next_offset / sector_size + 1) * sector_size;
    directory.entry_offsets[middle] = next_offset;
    next_offset += std::uint32_t(bytes);
    const int left = lay_out(directory, first, middle, next_offset);
    const int right = lay_out(directory, middle + 1, last, next_offset);
    // Subtree links are stored as offset / 4. For sorted children A, B, C: B (16 bytes) lands at
    // 0, A at 16 and C at 32, so B gets left 4 and right 8.
    directory.left[middle] = left < 0 ? 0 : std::uint16_t(directory.entry_offsets[left] / 4);
    directory.right[middle] = right < 0 ? 0 : std::uint16_t(directory.entry_offsets[right] / 4);
    return middle;
}

void collect(Node& node, std::vector<Node*>& directories, std::vector<Node*>& files)
{
    (node.is_directory ? directories : files).push_back(&node);
    // Pre-order over the tree as built, so the root is always the first directory and each parent
    // comes before its descendants.
    for (auto& child : node.children) collect(*child, directories, files);
}

}  // namespace

void SparseImage::write(std::uint64_t offset, const std::vector<std::uint8_t>& bytes)
{
    pieces.emplace_back(offset, bytes);
    // Each write is kept as its own copy of the bytes. Overlaps are not merged here; read and save
    // resolve them by order.
    size = std::max(size, offset + bytes.size());
}

std::size_t SparseImage::read(std::uint64_t offset, void* into, std::size_t count) const
{
    if (offset >= size) return 0;
    // Reads past the end are clipped. Gaps between pieces come out as zeros, and pieces are copied
    // in list order, so a later overlapping piece overwrites an earlier one.
    count = std::size_t(std::min<std::uint64_t>(count, size - offset));
    auto* out = static_cast<std::uint8_t*>(into);
    std::memset(out, 0, count);
    for (const auto& [start, bytes] : pieces) {
        const std::uint64_t end = start + bytes.size();
        const std::uint64_t from = std::max(start, offset), to = std::min(end, offset + count);
        if (from < to) std::memcpy(out + (from - offset), bytes.data() + (from - start), std::size_t(to - from));
    }
    return count;
}

std::vector<std::uint8_t> encode_entry(std::uint16_t left, std::uint16_t right, std::uint32_t sector, std::uint32_t size,
                                       std::string_view name, std::uint8_t attributes)
{
    // The layout is left at 0, right at 2, sector at 4, size at 8, attributes at 12, name length
    // at 13 and the name from 14. The zero-filled tail pads the entry to a multiple of 4 bytes.
    std::vector<std::uint8_t> entry((14 + name.size() + 3) / 4 * 4, 0);
    put_u16(entry, 0, left);
    put_u16(entry, 2, right);
    put_u32(entry, 4, sector);
    put_u32(entry, 8, size);
    entry[12] = attributes;
    entry[13] = std::uint8_t(name.size());
    std::memcpy(entry.data() + 14, name.data(), name.size());
    return entry;
}

void write_descriptor(SparseImage& image, std::uint64_t partition_offset, std::uint32_t root_sector,
                      std::uint32_t root_size, std::string_view volume_magic)
{
    std::vector<std::uint8_t> sector(sector_size, 0);
    // The magic is cut to 20 bytes and written both at the start and at 0x7EC of the sector.
    // Sector 32 is 32 × 2048 = 0x10000 bytes into the partition.
    std::memcpy(sector.data(), volume_magic.data(), std::min<std::size_t>(volume_magic.size(), 20));
    put_u32(sector, 20, root_sector);
    put_u32(sector, 24, root_size);
    std::memcpy(sector.data() + 0x7EC, volume_magic.data(), std::min<std::size_t>(volume_magic.size(), 20));
    image.write(partition_offset + 32 * sector_size, sector);
}

std::vector<Placed> add_volume(SparseImage& image, std::uint64_t partition_offset, const std::vector<ImageFile>& files,
                               std::string_view volume_magic)
{
    Node root;
    root.is_directory = true;
    for (const ImageFile& file : files) {
        const std::vector<std::string> parts = split_path(file.path);
        Node* directory = &root;
        std::string path;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            path += (path.empty() ? "" : "/") + parts[i];
            Node* child = child_named(*directory, parts[i]);
            if (!child) {
                directory->children.push_back(std::make_unique<Node>());
                child = directory->children.back().get();
                child->name = parts[i];
                child->path = path;
                // A part is a directory only when more parts follow it in this path.
                child->is_directory = i + 1 < parts.size();
            }
            // If the same path is listed twice, the later ImageFile replaces the earlier one's
            // pointer.
            if (i + 1 == parts.size()) child->file = &file;
            directory = child;
        }
    }

    std::vector<Node*> directories, plain_files;
    collect(root, directories, plain_files);
    for (Node* directory : directories) {
        // Sorting happens after collect, so the pointer lists keep the order of the unsorted tree.
        // Only the entry order inside each directory follows the upper-cased sort.
        std::sort(directory->children.begin(), directory->children.end(),
                  [](const auto& a, const auto& b) { return upper(a->name) < upper(b->name); });
        const std::size_t count = directory->children.size();
        directory->entry_offsets.assign(count, 0);
        directory->left.assign(count, 0);
        directory->right.assign(count, 0);
        std::uint32_t next_offset = 0;
        lay_out(*directory, 0, int(count), next_offset);
        // The directory takes its laid-out bytes rounded up to whole sectors. A directory with no
        // children gets size 0.
        directory->size = sectors_for(next_offset) * sector_size;
    }
    // Sector 32 holds the descriptor; the directories follow it, then the files.
    std::uint32_t next_sector = 33;
    for (Node* directory : directories) {
        // Empty directories get sector 0 and use no sectors, so the next directory starts where
        // they would have.
        directory->sector = directory->size ? next_sector : 0;
        next_sector += sectors_for(directory->size);
    }
    for (Node* file : plain_files) {
        // The size is the larger of the stored data and length. The 4-byte "WBND" bank with length
        // 48 MiB takes 48 MiB of sectors, and a node without a file gets 0.
        file->size = file->file ? std::max(std::uint32_t(file->file->data.size()), file->file->length) : 0;
        file->sector = next_sector;
        next_sector += sectors_for(file->size);
        // Only the stored bytes are written; the rest of each file's extent stays a hole that
        // reads as zeros.
        if (file->file && !file->file->data.empty()) image.write(partition_offset + std::uint64_t(file->sector) * sector_size, file->file->data);
    }
    for (Node* directory : directories) {
        if (!directory->size) continue;
        const std::uint64_t start = partition_offset + std::uint64_t(directory->sector) * sector_size;
        // 0xFF fills both the gaps left when an entry was pushed to the next sector and the tail
        // of the last sector.
        std::vector<std::uint8_t> bytes(directory->size, 0xFF);
        for (std::size_t i = 0; i < directory->children.size(); ++i) {
            Node& child = *directory->children[i];
            child.entry_offset = start + directory->entry_offsets[i];
            const auto entry = encode_entry(directory->left[i], directory->right[i], child.sector, child.size, child.name,
                                            child.is_directory ? 0x10 : 0x80);
            std::copy(entry.begin(), entry.end(), bytes.begin() + directory->entry_offsets[i]);
        }
        image.write(start, bytes);
    }
    write_descriptor(image, partition_offset, root.sector, root.size, volume_magic);
    // The image grows to the end of the last file's sectors even where none of those bytes are
    // stored.
    image.size = std::max(image.size, partition_offset + std::uint64_t(next_sector) * sector_size);

    // Directories come first, with the root first at path "" and entry offset 0, then files, each
    // list in the order collect gathered them.
    std::vector<Placed> placed;
    for (Node* directory : directories)
        placed.push_back({directory->path, directory->sector, directory->size, directory->entry_offset});
    for (Node* file : plain_files) placed.push_back({file->path, file->sector, file->size, file->entry_offset});
    return placed;
}

void repoint(SparseImage& image, const Placed& entry, std::uint32_t sector, std::uint32_t size)
{
    std::vector<std::uint8_t> fields(8);
    put_u32(fields, 0, sector);
    put_u32(fields, 4, size);
    // Overwrites just the sector and size fields, 4 bytes into the entry. Because this is a later
    // piece, it wins over the laid-out entry both in read and in save.
    image.write(entry.entry_offset + 4, fields);
}

std::vector<std::uint8_t> executable(std::uint32_t game_regions, std::uint32_t length)
{
    // The console's executable format as publicly documented: the image header starts with
    // "XBEH", holds the base address the headers are loaded at (0x104), the size of all
    // headers (0x108), the size of the image header (0x110) and the certificate's address
    // (0x118); the certificate, here right after the 0x178-byte image header, holds its own
    // size (0x000) and the game-region flags (0x0A0).
    constexpr std::uint32_t base = 0x10000, headers = 0x1000, image_header = 0x178, certificate = 0x1D0;
    // The buffer is at least 0x1000 bytes, so every header offset written below lies inside it
    // even when a smaller length is given.
    std::vector<std::uint8_t> bytes(std::max(length, headers), 0);
    std::memcpy(bytes.data(), "XBEH", 4);
    put_u32(bytes, 0x104, base);
    put_u32(bytes, 0x108, headers);
    // 0x10C receives the buffer's whole length, for example 0x3000 with the default length.
    put_u32(bytes, 0x10C, std::uint32_t(bytes.size()));
    put_u32(bytes, 0x110, image_header);
    put_u32(bytes, 0x118, base + image_header);
    put_u32(bytes, image_header, certificate);
    // The region flags land at 0x178 + 0xA0 = 0x218.
    put_u32(bytes, image_header + 0xA0, game_regions);
    return bytes;
}

std::vector<ImageFile> game_like_tree(std::size_t count, std::uint64_t total_bytes, std::uint32_t seed)
{
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    // A 64-bit linear congruential step. It returns the high bits modulo `below`, so the same seed
    // always replays the same tree.
    const auto next = [&state](std::uint32_t below) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return std::uint32_t((state >> 33) % below);
    };
    static constexpr const char* stems[] = {"level", "room", "tex", "model", "anim", "sound", "movie", "font",
                                            "script", "light", "path", "cine", "ui", "voice", "mesh", "fx"};
    static constexpr const char* kinds[] = {".xbr", ".xpr", ".xwb", ".xmv", ".bin", ".dat", ".txt", ".xsb"};

    // Folders: a few top-level ones, then sub-folders hung under earlier ones, up to four deep.
    std::vector<std::string> folders = {"media", "levels", "sound", "movies", "data", "fonts"};
    std::vector<int> depth(folders.size(), 1);
    // Roughly one folder per 24 files, but never fewer than the six top-level ones: 6000 files
    // gives 250 folders.
    const std::size_t folder_count = std::max<std::size_t>(folders.size(), count / 24);
    while (folders.size() < folder_count) {
        const std::size_t parent = next(std::uint32_t(folders.size()));
        // Folders already four deep are not used as parents; another draw is taken instead.
        // Top-level folders always qualify, so the loop always finds a parent.
        if (depth[parent] == 4) continue;
        // The new folder's index is appended to its name, so every folder path is unique.
        folders.push_back(folders[parent] + "/" + stems[next(16)] + std::to_string(folders.size()));
        depth.push_back(depth[parent] + 1);
    }

    // Sizes log-spread between 4 KiB and 64 MiB, then scaled to fill the total.
    std::vector<double> weights(count);
    double sum = 0;
    // Each weight is 2^(12 + k/100) with k in 0..1399, so it runs from 4096 up to just under 2^26
    // (64 MiB).
    for (double& weight : weights) sum += weight = std::pow(2.0, 12 + next(1400) / 100.0);
    std::vector<ImageFile> files = {{"default.xbe", executable(region_north_america)},
                                    {"audio/xbox367.xwb", {'W', 'B', 'N', 'D'}, 48u << 20}};
    // Scales the weights so they sum to total_bytes minus the 48 MiB bank. If total_bytes is at
    // most 48 MiB, every generated file gets length 0.
    const double scale = double(total_bytes > (48u << 20) ? total_bytes - (48u << 20) : 0) / sum;
    for (std::size_t i = 0; i < count; ++i) {
        ImageFile file;
        file.path = folders[next(std::uint32_t(folders.size()))] + "/" + stems[next(16)] + "_" + std::to_string(i) +
                    kinds[next(8)];
        // The length is capped below 2^32 so it fits the 32-bit length field.
        file.length = std::uint32_t(std::min(weights[i] * scale, 4.0e9));
        files.push_back(std::move(file));
    }
    return files;
}

bool save(const SparseImage& image, const std::filesystem::path& path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const auto& [start, bytes] : image.pieces) {
        // Seeks to each piece's offset and writes the pieces in list order. The unwritten ranges
        // are left as holes, and later pieces overwrite earlier ones just as read does.
        out.seekp(std::streamoff(start));
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    out.close();
    if (!out) return false;
    std::error_code error;
    // Sets the file's length to image.size. This adds a zero tail past the last piece or cuts the
    // file short when the size was reduced.
    std::filesystem::resize_file(path, image.size, error);
    return !error;
}

}  // namespace discimage
