#include "gamefiles/disc_image_install.hpp"

#include <cstdio>
#include <system_error>
#include <vector>

#include "gamefiles/file_copy.hpp"
#include "gamefiles/paths.hpp"

namespace fs = std::filesystem;

std::string copy_progress_text(std::uint64_t copied, std::uint64_t total)
{
    if (copied > total) copied = total;
    const unsigned percent = total == 0 ? 0u : unsigned(copied * 100 / total);
    constexpr double gigabyte = 1024.0 * 1024.0 * 1024.0;
    char text[96];
    std::snprintf(text, sizeof text, "Copying the game image: %u%% (%.1f of %.1f GB)", percent,
                  double(copied) / gigabyte, double(total) / gigabyte);
    return text;
}

bool place_disc_image(const fs::path& temp, const fs::path& target)
{
    std::vector<fs::path> old_images;
    std::error_code error;
    for (fs::directory_iterator entry(target.parent_path(), error), end; !error && entry != end;
         entry.increment(error)) {
        if (has_iso_extension(entry->path())) old_images.push_back(entry->path());
    }
    for (const fs::path& old : old_images) {
        std::error_code ignored;
        fs::remove(old, ignored);
    }
    return move_replacing(temp, target);
}
