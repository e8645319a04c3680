#include "gamefiles/disc_image_reader.hpp"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

std::uint16_t u16_at(const std::uint8_t* bytes)
{
    return std::uint16_t(bytes[0] | bytes[1] << 8);
}

std::uint32_t u32_at(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

std::uint64_t sector_offset(std::uint64_t partition_offset, std::uint32_t sector)
{
    return partition_offset + std::uint64_t(sector) * xdvdfs_sector_size;
}

char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool same_name(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

}  // namespace

ImageRead stream_image(std::istream& stream)
{
    return [&stream](std::uint64_t offset, void* into, std::size_t count) -> std::size_t {
        stream.clear();
        if (!stream.seekg(std::streamoff(offset))) return 0;
        stream.read(static_cast<char*>(into), std::streamsize(count));
        return std::size_t(stream.gcount());
    };
}

ImageFile open_image_file(const std::filesystem::path& path)
{
#ifdef _WIN32
    return ImageFile(_wfopen(path.c_str(), L"rb"));
#else
    return ImageFile(std::fopen(path.c_str(), "rb"));
#endif
}

ImageRead file_image(std::FILE* file)
{
    return [file](std::uint64_t offset, void* into, std::size_t count) -> std::size_t {
        std::clearerr(file);
#ifdef _WIN32
        if (_fseeki64(file, static_cast<long long>(offset), SEEK_SET) != 0) return 0;
#else
        if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
#endif
        return std::fread(into, 1, count, file);
    };
}

std::optional<XdvdfsVolume> probe_volume(const ImageRead& image)
{
    for (const std::uint64_t offset : xdvdfs_partition_offsets) {
        char magic[20];
        if (image(offset + xdvdfs_descriptor_offset, magic, sizeof magic) != sizeof magic) continue;
        if (std::memcmp(magic, xdvdfs_magic.data(), sizeof magic) != 0) continue;

        std::uint8_t root[8];
        if (image(offset + xdvdfs_descriptor_offset + 20, root, sizeof root) != sizeof root) return std::nullopt;
        return XdvdfsVolume{offset, u32_at(root), u32_at(root + 4)};
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> read_extent(const ImageRead& image, std::uint64_t partition_offset,
                                                     std::uint32_t sector, std::uint32_t size)
{
    // The extent's last byte is read first: a damaged size of 4 GiB in a small image ends
    // there as a short read, and nothing larger than the image can supply is allocated.
    const std::uint64_t start = sector_offset(partition_offset, sector);
    std::uint8_t last;
    if (size > 0 && image(start + size - 1, &last, 1) != 1) return std::nullopt;
    // A large image can still supply a damaged size of gigabytes; running out of memory
    // for it is one more unreadable file, never the end of the thread that asked.
    try {
        std::vector<std::uint8_t> bytes(size);
        if (size > 0 && image(start, bytes.data(), size) != size) return std::nullopt;
        return bytes;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<XdvdfsEntry> find_entry(const ImageRead& image, std::uint64_t partition_offset, std::uint32_t sector,
                                      std::uint32_t size, std::string_view name)
{
    // A directory the image cannot supply whole is a short read, as any extent. Entries
    // lie only at offsets the 16-bit subtree values reach, though: whatever a size claims
    // beyond the last such entry is never looked at, so it is not read either.
    std::uint8_t last;
    if (size > 0 && image(sector_offset(partition_offset, sector) + size - 1, &last, 1) != 1) return std::nullopt;
    size = std::min(size, xdvdfs_directory_reach);
    const auto directory = read_extent(image, partition_offset, sector, size);
    if (!directory) return std::nullopt;
    const std::uint8_t* bytes = directory->data();

    // Offsets are multiples of 4 below 0x40000; each is examined at most once, so subtree
    // offsets that lead back to an earlier entry end the search instead of looping.
    std::vector<bool> examined(0x10000, false);
    std::vector<std::uint32_t> pending{0};
    while (!pending.empty()) {
        const std::uint32_t offset = pending.back();
        pending.pop_back();
        if (examined[offset / 4]) continue;
        examined[offset / 4] = true;

        if (std::uint64_t(offset) + 14 > size) continue;
        const std::uint16_t left = u16_at(bytes + offset);
        if (left == 0xFFFF) continue;  // an unused slot
        const std::uint8_t length = bytes[offset + 13];
        if (std::uint64_t(offset) + 14 + length > size) continue;
        const std::uint16_t right = u16_at(bytes + offset + 2);
        const std::string_view entry_name(reinterpret_cast<const char*>(bytes + offset + 14), length);

        if (same_name(entry_name, name)) return XdvdfsEntry{u32_at(bytes + offset + 4), u32_at(bytes + offset + 8)};
        if (left != 0) pending.push_back(std::uint32_t(left) * 4);
        if (right != 0) pending.push_back(std::uint32_t(right) * 4);
    }
    return std::nullopt;
}

std::optional<XdvdfsEntry> find_path(const ImageRead& image, const XdvdfsVolume& volume, std::string_view path)
{
    XdvdfsEntry current{volume.root_sector, volume.root_size};
    bool found_any = false;
    while (!path.empty()) {
        const std::size_t end = path.find_first_of("\\/");
        const std::string_view component = path.substr(0, end);
        path = end == std::string_view::npos ? std::string_view() : path.substr(end + 1);
        if (component.empty()) continue;
        const auto entry = find_entry(image, volume.partition_offset, current.sector, current.size, component);
        if (!entry) return std::nullopt;
        current = *entry;
        found_any = true;
    }
    if (!found_any) return std::nullopt;
    return current;
}

std::uint16_t xdvdfs_u16(const std::uint8_t* bytes)
{
    return u16_at(bytes);
}

std::uint32_t xdvdfs_u32(const std::uint8_t* bytes)
{
    return u32_at(bytes);
}

bool xdvdfs_same_name(std::string_view a, std::string_view b)
{
    return same_name(a, b);
}
