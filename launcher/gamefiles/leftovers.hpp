// What a launcher that was killed or lost its power leaves behind: unfinished copies, an
// unfinished settings file, and old disc images that could not be removed when a new one
// took their place. Only names the launcher itself makes are touched; a browser's unfinished
// download (*.part) in the same folder is the player's.
#pragma once

#include <filesystem>
#include <vector>

// The record, in the asset folder, of old images that placing a new one could not remove
// (the game held them open): they are no longer the installed image and go when they can.
inline constexpr const wchar_t* replaced_images_name = L"replaced_images.txt";

// The file names the record lists (empty when there is none or it cannot be read).
std::vector<std::filesystem::path> read_replaced_images(const std::filesystem::path& assets);

// Removes each listed image that can be removed now and keeps the others listed (the record
// goes when none is left). `placed`, when given, is the image just installed: never listed.
void remove_replaced_images(const std::filesystem::path& assets, std::vector<std::filesystem::path> more = {},
                            const std::filesystem::path& placed = {});

// Removes the launcher's own leftovers: *.iso.part in the asset folder, the Vulkan layer's
// unfinished copies in its folder and beside the game, settings.toml.new, and the replaced
// images that can go now. Runs at start, once no other launcher can be copying.
void remove_launcher_leftovers(const std::filesystem::path& assets, const std::filesystem::path& vkd3d_folder,
                               const std::filesystem::path& game_folder, const std::filesystem::path& settings);
