// Installing the player's disc image into the asset folder (a hard link, or a copy made on
// a worker thread), and the image's name as the screen shows it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "gamefiles/disc_image_check.hpp"

struct LauncherState;

inline constexpr const char* wait_for_copy_text = "Wait until the game image is copied.";
inline constexpr const char* title_music_path = "audio\\xbox367.xwb";

// How long a refused request's wait notice stays before the progress shows again.
inline constexpr std::uint64_t wait_notice_ms = 3000;

// --- Portable (also built and tested natively) --------------------------------------------

// "Copying the game image: 42% (2.4 of 5.6 GB)": whole percent, rounded down so 100% means
// done (0% while the size is not known yet); sizes in the binary gigabytes Windows shows, one decimal.
std::string copy_progress_text(std::uint64_t copied, std::uint64_t total);

// Once per turn while a copy runs: its progress in its own place (never the status line),
// and the wait notice withdrawn once it has been up for wait_notice_ms.
void show_copy_progress(LauncherState& state, std::uint64_t copied, std::uint64_t total, std::uint64_t now_ms);

// Puts a complete image, waiting under `temp` in the asset folder, in its place: first `temp`
// takes the name `target` (false when refused: then nothing else changed), then every other
// .iso in the folder goes; one that cannot go now is recorded as replaced (leftovers.hpp).
bool place_disc_image(const std::filesystem::path& temp, const std::filesystem::path& target);

// --- Windows only -------------------------------------------------------------------------

// "Choose the ISO...": the file dialog, then a hard link or, after asking, a copy that runs
// on a worker thread. Failures end in the message box "The game image could not be set up.".
void install_disc_image(LauncherState& state);

// Once per turn of the main loop: the copy's progress, and the end of an install (its
// warning, if any, is an outcome). True when an install finished this turn.
bool poll_disc_image_install(LauncherState& state, std::uint64_t now_ms);

// At the launcher's end: cancels a running copy (its temporary file goes) and waits for it.
void stop_disc_image_install();

// Sets disc_image_path to the file name of the installed image (empty when there is none).
void refresh_image_name(LauncherState& state);
