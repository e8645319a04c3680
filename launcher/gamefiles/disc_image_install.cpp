#include "gamefiles/disc_image_install.hpp"

#include <cstdio>
#include <system_error>
#include <vector>

#include "gamefiles/file_copy.hpp"
#include "gamefiles/leftovers.hpp"
#include "gamefiles/paths.hpp"
#include "shell/launcher_state.hpp"
#include "shell/status_line.hpp"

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

void show_copy_progress(LauncherState& state, std::uint64_t copied, std::uint64_t total, std::uint64_t now_ms)
{
    state.disc_image_progress = copy_progress_text(copied, total);
    if (state.copy_wait_shown_at != 0 && now_ms - state.copy_wait_shown_at >= wait_notice_ms) {
        withdraw_outcome(state, wait_for_copy_text);
        state.copy_wait_shown_at = 0;
    }
}

bool place_disc_image(const fs::path& temp, const fs::path& target)
{
    // The new image takes its name first: a refused rename (a folder or a file no one may
    // replace holds the name) then costs the player nothing, and neither does a crash.
    if (!move_replacing(temp, target)) return false;
    std::vector<fs::path> old_images;
    std::error_code error;
    for (fs::directory_iterator entry(target.parent_path(), error), end; !error && entry != end;
         entry.increment(error)) {
        if (has_iso_extension(entry->path()) && entry->path().filename() != target.filename())
            old_images.push_back(entry->path().filename());
    }
    // An old image the game holds open stays until it can go; the record keeps it from
    // being taken for the installed one meanwhile.
    remove_replaced_images(target.parent_path(), std::move(old_images), target.filename());
    return true;
}
