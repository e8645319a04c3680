// The whole disc image judged before the game meets it: every directory walked once from
// the root, every file's extent held against the image's length, and the game's executable
// read for what it is and which region it was made for.
//
// The walk reads the directory sectors and a few hundred bytes of default.xbe, never other
// file contents, and gives up on a damaged tree at once instead of running on through it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "gamefiles/disc_image_reader.hpp"

// What is wrong with an image, the first that holds in this order.
enum class DiscProblem {
    not_xbox_image,   // no volume descriptor at any partition offset
    damaged_tree,     // the directories loop, overlap, run past their extent or go on without end
    cut_short,        // files end past the image's end
    not_game_disc,    // no default.xbe in the root, or not an executable of the console
    other_region,     // default.xbe's certificate does not name North America
    no_title_music,   // no audio\xbox367.xwb
    none,
};

struct DiscVerdict {
    DiscProblem problem = DiscProblem::none;
    std::uint64_t image_size = 0;
    std::uint32_t files_past_end = 0;  // cut_short: files and directories that end past the image's end
    std::uint64_t needed_size = 0;     // cut_short: where the furthest of them ends
    std::uint32_t game_regions = 0;    // the certificate's game-region flags, once read
};

// The certificate's game-region flags, as the console defines them.
inline constexpr std::uint32_t xbe_region_north_america = 0x1;
inline constexpr std::uint32_t xbe_region_japan = 0x2;
inline constexpr std::uint32_t xbe_region_rest_of_world = 0x4;

// Bounds of the walk, far beyond any game disc; a tree that passes one is damaged.
inline constexpr int disc_walk_max_depth = 64;
inline constexpr std::uint32_t disc_walk_max_directories = 1u << 16;
inline constexpr std::uint32_t disc_walk_max_entries = 1u << 20;
inline constexpr std::uint64_t disc_walk_max_directory_bytes = 64ull << 20;
// A directory longer than the reach of its entries, rounded up to whole sectors, holds bytes
// no entry can reach: its size is damaged.
inline constexpr std::uint32_t disc_directory_reach =
    (xdvdfs_directory_reach + xdvdfs_sector_size - 1) / xdvdfs_sector_size * xdvdfs_sector_size;

// Judges the image of `image_size` bytes that `image` reads.
DiscVerdict judge_disc_image(const ImageRead& image, std::uint64_t image_size);

// Asked before every read of a judgement that may have to stop: false ends the read as
// failed, so a walk nobody waits for any more ends at once.
using ReadGate = std::function<bool()>;

// Judges an image file, reading it unbuffered so that what the walk asks for is all that
// is read. None when the file cannot be opened.
std::optional<DiscVerdict> judge_disc_image_file(const std::filesystem::path& image, const ReadGate& gate = {});

// The texts: in the status line when the check ends (empty for a fine image), and beside
// the image's name on the GAME page while the verdict holds (empty when fine).
inline constexpr const char* not_xbox_image_text = "The image is in place, but it is not an Xbox disc image.";
inline constexpr const char* no_title_music_text = "The image is in place, but its title music was not found.";
std::string disc_verdict_status_text(const DiscVerdict& verdict);
std::string disc_verdict_row_text(const DiscVerdict& verdict);

// A size as Windows shows it: binary gigabytes with one decimal ("2.1 GB"), or binary
// megabytes below one gigabyte ("340 MB").
std::string shown_size(std::uint64_t bytes);
