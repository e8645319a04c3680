/*
 * Portable handling of the vkd3d-proton files. Each operation walks vkd3d_files in its fixed
 * order: copies go through replace_with_copy, and removal compares the game folder's files with
 * the installed ones.
 */
#include "gamefiles/vulkan_layer.hpp"

#include "gamefiles/file_copy.hpp"

namespace fs = std::filesystem;

bool vkd3d_files_present(const fs::path& folder)
{
    for (const fs::path& name : vkd3d_files) {
        std::error_code error;
        if (!fs::is_regular_file(folder / name, error) || error) return false;
    }
    return true;
}

bool copy_file_replacing(const fs::path& from, const fs::path& to)
{
    const CopyResult result = replace_with_copy(from, to);
    // same_file also counts: the target already holds the source's bytes.
    return result == CopyResult::copied || result == CopyResult::same_file;
}

bool copy_vkd3d_files(const fs::path& from, const fs::path& to)
{
    // Stops at the first failure: if d3d12.dll fails, d3d12core.dll is not tried.
    for (const fs::path& name : vkd3d_files)
        if (!copy_file_replacing(from / name, to / name)) return false;
    return true;
}

void remove_vkd3d_copies(const fs::path& vkd3d_folder, const fs::path& game_folder)
{
    for (const fs::path& name : vkd3d_files) {
        std::error_code error;
        const fs::path beside_game = game_folder / name;
        const fs::path installed = vkd3d_folder / name;
        if (!fs::is_regular_file(beside_game, error) || !fs::is_regular_file(installed, error)) continue;
        const auto game_size = fs::file_size(beside_game, error);
        if (error) continue;
        const auto installed_size = fs::file_size(installed, error);
        // Only sizes are compared; a file is skipped when either size cannot be read.
        if (error || game_size != installed_size) continue;
        fs::remove(beside_game, error);
    }
}
