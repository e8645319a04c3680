/*
 * Removes what an interrupted launcher leaves behind. Unfinished image and layer copies and the
 * settings replacement go by name. The images listed in the replaced-images record are tried
 * again, and the record is then rewritten with those still left, or deleted when none is. The
 * record holds one plain file name per line with \r\n endings, and read_replaced_images also lets
 * the image search skip those names.
 */
#include "gamefiles/leftovers.hpp"

#include <algorithm>
#include <fstream>
#include <string>
#include <system_error>

#include "gamefiles/file_copy.hpp"
#include "gamefiles/paths.hpp"
#include "gamefiles/vulkan_layer.hpp"
#include "settings/file_replace.hpp"

namespace fs = std::filesystem;

namespace {

bool removed(const fs::path& path)
{
    std::error_code error;
    fs::remove(path, error);
    // A name already absent counts as removed; symlink_status looks at a link itself, so a
    // dangling link still left counts as present.
    return !error && !fs::exists(fs::symlink_status(path, error));
}

// "game.iso.part" in any letter case: the unfinished copy of an image.
bool is_image_copy(const fs::path& path)
{
    const fs::path name = path.filename();
    return name.extension() == ".part" && has_iso_extension(name.stem());
}

}  // namespace

std::vector<fs::path> read_replaced_images(const fs::path& assets)
{
    std::vector<fs::path> names;
    std::ifstream record(assets / replaced_images_name, std::ios::binary);
    for (std::string line; std::getline(record, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Only a plain name in this folder: a record edited by hand deletes nothing elsewhere.
        const fs::path name(std::u8string(line.begin(), line.end()));
        // A line such as "sub/old.iso" differs from its filename "old.iso" and is dropped, as is a
        // name without .iso.
        if (!line.empty() && name == name.filename() && has_iso_extension(name)) names.push_back(name);
    }
    return names;
}

void remove_replaced_images(const fs::path& assets, std::vector<fs::path> more, const fs::path& placed)
{
    std::vector<fs::path> listed = read_replaced_images(assets);
    listed.insert(listed.end(), more.begin(), more.end());
    std::vector<fs::path> left;
    for (const fs::path& name : listed) {
        // The just-placed image is skipped even if listed, and a name already kept is not kept
        // twice.
        if (name == placed || std::find(left.begin(), left.end(), name) != left.end()) continue;
        if (!removed(assets / name)) left.push_back(name);
    }
    const fs::path record = assets / replaced_images_name;
    if (left.empty()) {
        std::error_code ignored;
        fs::remove(record, ignored);
        return;
    }
    std::ofstream out(record, std::ios::binary | std::ios::trunc);
    for (const fs::path& name : left) {
        const std::u8string text = name.u8string();
        out.write(reinterpret_cast<const char*>(text.data()), std::streamsize(text.size())) << "\r\n";
    }
}

void remove_launcher_leftovers(const fs::path& assets, const fs::path& vkd3d_folder, const fs::path& game_folder,
                               const fs::path& settings)
{
    std::vector<fs::path> copies;
    std::error_code error;
    // A listing error ends the scan; copies found up to then are still removed.
    for (fs::directory_iterator entry(assets, error), end; !error && entry != end; entry.increment(error)) {
        if (is_image_copy(entry->path())) copies.push_back(entry->path());
    }
    for (const fs::path& folder : {vkd3d_folder, game_folder})
        for (const fs::path& file : vkd3d_files) copies.push_back(copy_temp_path(folder / file));
    copies.push_back(replacement_path(settings));
    for (const fs::path& copy : copies) removed(copy);
    remove_replaced_images(assets);
}
