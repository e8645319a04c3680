#include "gamefiles/disc_image_check.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <system_error>
#include <vector>

namespace {

constexpr std::uint8_t directory_attribute = 0x10;
constexpr std::uint16_t unused_slot = 0xFFFF;
constexpr std::uint32_t entry_header = 14;

// Which names matter in a directory: default.xbe and audio in the root, the title music's
// bank in that audio folder. As with a lookup, the first match in the reader's order wins.
enum class Role { plain, root, audio };

struct PendingDirectory {
    std::uint32_t sector = 0;
    std::uint32_t size = 0;
    int depth = 0;
    Role role = Role::plain;
};

struct Walk {
    const ImageRead& image;
    std::uint64_t partition = 0;
    DiscVerdict verdict;
    std::map<std::uint64_t, std::uint64_t> walked;  // directory extents read: start -> end byte
    std::vector<PendingDirectory> pending;
    std::uint32_t directories = 0, entries = 0;
    std::uint64_t directory_bytes = 0;
    bool root_names_seen[2] = {false, false};  // default.xbe, audio
    std::optional<XdvdfsEntry> executable;
    bool audio_found = false, bank_found = false;

    // Counts an extent that ends past the image's end; true when it does.
    bool past_end(std::uint32_t sector, std::uint32_t size)
    {
        const std::uint64_t end = partition + std::uint64_t(sector) * xdvdfs_sector_size + size;
        if (size == 0 || end <= verdict.image_size) return false;
        ++verdict.files_past_end;
        verdict.needed_size = std::max(verdict.needed_size, end);
        return true;
    }

    // A directory's extent that overlaps one already read: the tree leads back into itself.
    bool overlaps_walked(std::uint64_t start, std::uint64_t end) const
    {
        auto after = walked.lower_bound(end);
        return after != walked.begin() && std::prev(after)->second > start;
    }

    bool entry(const PendingDirectory& directory, std::string_view name, std::uint32_t sector, std::uint32_t size,
               bool is_directory)
    {
        if (++entries > disc_walk_max_entries) return false;
        Role role = Role::plain;
        if (directory.role == Role::root) {
            for (int which = 0; which < 2; ++which) {
                if (root_names_seen[which] || !xdvdfs_same_name(name, which == 0 ? "default.xbe" : "audio")) continue;
                root_names_seen[which] = true;
                if (which == 0 && !is_directory) executable = XdvdfsEntry{sector, size};
                if (which == 1 && is_directory) role = Role::audio;
            }
        } else if (directory.role == Role::audio && !is_directory && xdvdfs_same_name(name, "xbox367.xwb")) {
            bank_found = true;
        }
        if (!is_directory) {
            past_end(sector, size);
            return true;
        }
        if (directory.depth + 1 > disc_walk_max_depth) return false;
        pending.push_back({sector, size, directory.depth + 1, role});
        return true;
    }

    // Reads one directory and takes in its entries, visiting its tree in the reader's
    // order. False when the tree is damaged.
    bool directory(const PendingDirectory& directory)
    {
        if (directory.size == 0) return true;
        if (directory.size > disc_directory_reach) return false;
        if (past_end(directory.sector, directory.size)) return true;  // its entries are lost with it
        const std::uint64_t start = partition + std::uint64_t(directory.sector) * xdvdfs_sector_size;
        const std::uint64_t end = start + directory.size;
        if (overlaps_walked(start, end)) return false;
        walked.emplace(start, end);
        if (++directories > disc_walk_max_directories) return false;
        if ((directory_bytes += directory.size) > disc_walk_max_directory_bytes) return false;

        std::vector<std::uint8_t> bytes(directory.size);
        if (image(start, bytes.data(), bytes.size()) != bytes.size()) {
            // Unreadable although the image claims it: as lost as a part past the end.
            ++verdict.files_past_end;
            verdict.needed_size = std::max(verdict.needed_size, end);
            return true;
        }
        std::vector<bool> examined(directory.size / 4 + 1, false);
        std::vector<std::uint32_t> offsets{0};
        while (!offsets.empty()) {
            const std::uint32_t offset = offsets.back();
            offsets.pop_back();
            if (std::uint64_t(offset) + entry_header > directory.size) return false;
            // A binary tree reaches each entry once: a second way to one is a loop.
            if (examined[offset / 4]) return false;
            examined[offset / 4] = true;
            const std::uint8_t* at = bytes.data() + offset;
            const std::uint16_t left = xdvdfs_u16(at);
            if (left == unused_slot) continue;
            const std::uint8_t length = at[13];
            if (std::uint64_t(offset) + entry_header + length > directory.size) return false;
            const std::string_view name(reinterpret_cast<const char*>(at + entry_header), length);
            if (!entry(directory, name, xdvdfs_u32(at + 4), xdvdfs_u32(at + 8), (at[12] & directory_attribute) != 0))
                return false;
            if (left != 0) offsets.push_back(std::uint32_t(left) * 4);
            if (const std::uint16_t right = xdvdfs_u16(at + 2); right != 0) offsets.push_back(std::uint32_t(right) * 4);
        }
        return true;
    }
};

// The console's executable format, as publicly documented: the image header starts with the
// magic "XBEH" and gives the base address its headers are loaded at (offset 0x104), the size
// of all headers (0x108) and the certificate's address (0x118); the certificate lies inside
// the headers, at its address less the base, and holds the game-region flags at its offset
// 0x0A0. Those are the only bytes read: the first 0x11C of the file, then those four. They
// tell a console executable from anything else, and which release of the game it is.
std::optional<std::uint32_t> executable_regions(const ImageRead& image, std::uint64_t partition,
                                                const XdvdfsEntry& file)
{
    constexpr std::uint32_t header_bytes = 0x11C, base_at = 0x104, headers_size_at = 0x108, certificate_at = 0x118;
    constexpr std::uint32_t regions_in_certificate = 0xA0;
    if (file.size < header_bytes) return std::nullopt;
    const std::uint64_t start = partition + std::uint64_t(file.sector) * xdvdfs_sector_size;
    std::uint8_t header[header_bytes];
    if (image(start, header, sizeof header) != sizeof header || std::memcmp(header, "XBEH", 4) != 0)
        return std::nullopt;
    const std::uint32_t base = xdvdfs_u32(header + base_at), headers = xdvdfs_u32(header + headers_size_at);
    const std::uint32_t certificate = xdvdfs_u32(header + certificate_at);
    if (certificate < base || headers > file.size) return std::nullopt;
    const std::uint64_t regions_at = std::uint64_t(certificate - base) + regions_in_certificate;
    if (regions_at + 4 > headers) return std::nullopt;
    std::uint8_t regions[4];
    if (image(start + regions_at, regions, sizeof regions) != sizeof regions) return std::nullopt;
    return xdvdfs_u32(regions);
}

std::string region_name(std::uint32_t regions)
{
    const bool japan = regions & xbe_region_japan, europe = regions & xbe_region_rest_of_world;
    if (japan && europe) return "Japan and Europe";
    if (japan) return "Japan";
    if (europe) return "Europe";
    return "no region";
}

std::string files_past_end_text(const DiscVerdict& verdict)
{
    const std::uint32_t count = verdict.files_past_end;
    return std::to_string(count) + (count == 1 ? " file ends" : " files end") + " past its " +
           shown_size(verdict.image_size);
}

}  // namespace

DiscVerdict judge_disc_image(const ImageRead& image, std::uint64_t image_size)
{
    DiscVerdict verdict;
    verdict.image_size = image_size;
    const auto volume = probe_volume(image);
    if (!volume) {
        verdict.problem = DiscProblem::not_xbox_image;
        return verdict;
    }

    Walk walk{image, volume->partition_offset, verdict};
    walk.pending.push_back({volume->root_sector, volume->root_size, 0, Role::root});
    while (!walk.pending.empty()) {
        const PendingDirectory next = walk.pending.back();
        walk.pending.pop_back();
        if (!walk.directory(next)) {
            verdict.problem = DiscProblem::damaged_tree;
            return verdict;
        }
    }
    verdict = walk.verdict;
    if (verdict.files_past_end > 0) {
        verdict.problem = DiscProblem::cut_short;
        return verdict;
    }
    const auto regions = walk.executable ? executable_regions(image, walk.partition, *walk.executable) : std::nullopt;
    if (!regions) {
        verdict.problem = DiscProblem::not_game_disc;
        return verdict;
    }
    verdict.game_regions = *regions;
    if (!(*regions & xbe_region_north_america)) verdict.problem = DiscProblem::other_region;
    else if (!walk.bank_found) verdict.problem = DiscProblem::no_title_music;
    return verdict;
}

std::optional<DiscVerdict> judge_disc_image_file(const std::filesystem::path& path, const ReadGate& gate)
{
    std::error_code error;
    const std::uint64_t size = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    const ImageFile file = open_image_file(path);
    if (!file) return std::nullopt;
    // The walk asks for whole directories and a few small pieces: the stream's own buffer
    // would only read more than asked around each of them.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    const ImageRead read = file_image(file.get());
    if (!gate) return judge_disc_image(read, size);
    return judge_disc_image(
        [&read, &gate](std::uint64_t offset, void* into, std::size_t count) -> std::size_t {
            return gate() ? read(offset, into, count) : 0;
        },
        size);
}

std::string shown_size(std::uint64_t bytes)
{
    constexpr double megabyte = 1024.0 * 1024.0, gigabyte = megabyte * 1024.0;
    char text[32];
    if (bytes >= std::uint64_t(gigabyte)) std::snprintf(text, sizeof text, "%.1f GB", double(bytes) / gigabyte);
    else std::snprintf(text, sizeof text, "%.0f MB", double(bytes) / megabyte);
    return text;
}

std::string disc_verdict_status_text(const DiscVerdict& verdict)
{
    switch (verdict.problem) {
    case DiscProblem::not_xbox_image: return not_xbox_image_text;
    case DiscProblem::damaged_tree: return "The image's file system is damaged. Copy or download the image again.";
    case DiscProblem::cut_short:
        return "The image is cut short: " + files_past_end_text(verdict) + ". Copy or download the image again.";
    case DiscProblem::not_game_disc:
        return "The image holds no Xbox game. Choose your The Vandrels (USA) disc image.";
    case DiscProblem::other_region:
        return "The image is of another release (" + region_name(verdict.game_regions) +
               "). Choose The Vandrels (USA) instead.";
    case DiscProblem::no_title_music: return no_title_music_text;
    case DiscProblem::none: break;
    }
    return {};
}

std::string disc_verdict_row_text(const DiscVerdict& verdict)
{
    switch (verdict.problem) {
    case DiscProblem::not_xbox_image: return "not an Xbox disc image";
    case DiscProblem::damaged_tree: return "damaged file system";
    case DiscProblem::cut_short: return "cut short: " + files_past_end_text(verdict);
    case DiscProblem::not_game_disc: return "no Xbox game in it";
    case DiscProblem::other_region: return "another release (" + region_name(verdict.game_regions) + ")";
    case DiscProblem::no_title_music: return "no title music";
    case DiscProblem::none: break;
    }
    return {};
}
