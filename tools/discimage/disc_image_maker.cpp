#include "disc_image_maker.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>

namespace discimage {

namespace {

void put_u16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value)
{
    out[at] = std::uint8_t(value);
    out[at + 1] = std::uint8_t(value >> 8);
}

void put_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) out[at + i] = std::uint8_t(value >> (8 * i));
}

std::string upper(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return result;
}

std::uint32_t sectors_for(std::uint64_t bytes)
{
    return std::uint32_t((bytes + sector_size - 1) / sector_size);
}

struct Node {
    std::string name;
    std::string path;
    bool is_directory = false;
    const ImageFile* file = nullptr;
    std::vector<std::unique_ptr<Node>> children;  // directories only, sorted as the console does
    std::vector<std::uint32_t> entry_offsets;     // byte offset of each child's entry
    std::vector<std::uint16_t> left, right;       // each child's subtrees, in units of 4 bytes
    std::uint32_t sector = 0;
    std::uint32_t size = 0;
};

Node* child_named(Node& directory, const std::string& name)
{
    for (auto& child : directory.children)
        if (upper(child->name) == upper(name)) return child.get();
    return nullptr;
}

std::vector<std::string> split_path(std::string_view path)
{
    std::vector<std::string> parts;
    while (!path.empty()) {
        const std::size_t end = path.find_first_of("\\/");
        if (end != 0) parts.emplace_back(path.substr(0, end));
        path = end == std::string_view::npos ? std::string_view() : path.substr(end + 1);
    }
    return parts;
}

std::size_t entry_size(const Node& node)
{
    return (14 + node.name.size() + 3) / 4 * 4;
}

// Balanced tree over children[first, last): returns the index of its root and lays out its
// entries in pre-order, never letting an entry cross a sector.
int lay_out(Node& directory, int first, int last, std::uint32_t& next_offset)
{
    if (first >= last) return -1;
    const int middle = first + (last - first) / 2;
    const std::size_t bytes = entry_size(*directory.children[middle]);
    if (next_offset % sector_size + bytes > sector_size) next_offset = (next_offset / sector_size + 1) * sector_size;
    directory.entry_offsets[middle] = next_offset;
    next_offset += std::uint32_t(bytes);
    const int left = lay_out(directory, first, middle, next_offset);
    const int right = lay_out(directory, middle + 1, last, next_offset);
    directory.left[middle] = left < 0 ? 0 : std::uint16_t(directory.entry_offsets[left] / 4);
    directory.right[middle] = right < 0 ? 0 : std::uint16_t(directory.entry_offsets[right] / 4);
    return middle;
}

void collect(Node& node, std::vector<Node*>& directories, std::vector<Node*>& files)
{
    (node.is_directory ? directories : files).push_back(&node);
    for (auto& child : node.children) collect(*child, directories, files);
}

}  // namespace

void SparseImage::write(std::uint64_t offset, const std::vector<std::uint8_t>& bytes)
{
    pieces.emplace_back(offset, bytes);
    size = std::max(size, offset + bytes.size());
}

std::size_t SparseImage::read(std::uint64_t offset, void* into, std::size_t count) const
{
    if (offset >= size) return 0;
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
                child->is_directory = i + 1 < parts.size();
            }
            if (i + 1 == parts.size()) child->file = &file;
            directory = child;
        }
    }

    std::vector<Node*> directories, plain_files;
    collect(root, directories, plain_files);
    for (Node* directory : directories) {
        std::sort(directory->children.begin(), directory->children.end(),
                  [](const auto& a, const auto& b) { return upper(a->name) < upper(b->name); });
        const std::size_t count = directory->children.size();
        directory->entry_offsets.assign(count, 0);
        directory->left.assign(count, 0);
        directory->right.assign(count, 0);
        std::uint32_t next_offset = 0;
        lay_out(*directory, 0, int(count), next_offset);
        directory->size = sectors_for(next_offset) * sector_size;
    }
    // Sector 32 holds the descriptor; the directories follow it, then the files.
    std::uint32_t next_sector = 33;
    for (Node* directory : directories) {
        directory->sector = directory->size ? next_sector : 0;
        next_sector += sectors_for(directory->size);
    }
    for (Node* file : plain_files) {
        file->size = std::uint32_t(file->file ? file->file->data.size() : 0);
        file->sector = next_sector;
        next_sector += sectors_for(file->size);
        if (file->size) image.write(partition_offset + std::uint64_t(file->sector) * sector_size, file->file->data);
    }
    for (Node* directory : directories) {
        if (!directory->size) continue;
        std::vector<std::uint8_t> bytes(directory->size, 0xFF);
        for (std::size_t i = 0; i < directory->children.size(); ++i) {
            const Node& child = *directory->children[i];
            const auto entry = encode_entry(directory->left[i], directory->right[i], child.sector, child.size, child.name,
                                            child.is_directory ? 0x10 : 0x80);
            std::copy(entry.begin(), entry.end(), bytes.begin() + directory->entry_offsets[i]);
        }
        image.write(partition_offset + std::uint64_t(directory->sector) * sector_size, bytes);
    }
    write_descriptor(image, partition_offset, root.sector, root.size, volume_magic);
    image.size = std::max(image.size, partition_offset + std::uint64_t(next_sector) * sector_size);

    std::vector<Placed> placed;
    for (Node* directory : directories) placed.push_back({directory->path, directory->sector, directory->size});
    for (Node* file : plain_files) placed.push_back({file->path, file->sector, file->size});
    return placed;
}

bool save(const SparseImage& image, const std::filesystem::path& path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const auto& [start, bytes] : image.pieces) {
        out.seekp(std::streamoff(start));
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    out.close();
    if (!out) return false;
    std::error_code error;
    std::filesystem::resize_file(path, image.size, error);
    return !error;
}

}  // namespace discimage
