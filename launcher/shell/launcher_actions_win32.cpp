// Which subsystem answers which request of the screen.
#include "background/title_music.hpp"
#include "background/title_background_win32.hpp"
#include "driverprofile/profile_job.hpp"
#include "gamefiles/disc_image_install.hpp"
#include "gamefiles/paths.hpp"
#include "gamefiles/vulkan_layer.hpp"
#include "session/game_launch.hpp"
#include "settings/save_failure.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_writer.hpp"
#include "shell/launcher_globals_win32.hpp"

namespace {
// Asks in a Yes/No box whether to start with the previous settings; true only for Yes. Its caption
// is the one the pad's message box hook looks for, so A answers with the default button and B with
// No, as the box has no Cancel.
bool ask_to_start_with_previous_settings(const std::string& reason)
{
    const std::string question = start_with_previous_settings_question(reason);
    // The buffer starts at one UTF-16 unit per UTF-8 byte, never too few, and is cut to the count
    // converted: "é" is two bytes but one unit; a failed conversion returns 0 and leaves the text
    // empty.
    std::wstring text(question.size(), L'\0');
    text.resize(std::size_t(MultiByteToWideChar(CP_UTF8, 0, question.data(), int(question.size()), text.data(),
                                                int(text.size()))));
    return MessageBoxW(g_window, text.c_str(), L"The Vandrels", MB_YESNO | MB_ICONQUESTION) == IDYES;
}
}  // namespace

// Designated initializers must follow the order LauncherActions declares its members in, so a new
// entry goes in its declared place.
LauncherActions make_launcher_actions()
{
    return {
        .take_profile_result = take_profile_result,
        .apply_profile_result = apply_profile_result,
        .sync_smooth_motion = sync_smooth_motion,
        // Every save goes through the settings writer, so a live save still under way
        // is never overtaken or undone by a later one.
        .save_settings = [](const Settings& s) { return write_settings_now(s, save_settings); },
        .save_settings_in_background = [](const Settings& s) { write_settings_later(s, save_settings); },
        .take_background_save_result = take_settings_write_result,
        .start_with_previous_settings = ask_to_start_with_previous_settings,
        .play_game = play_game,
        .focus_game = bring_game_forward,
        .record_title = record_title,
        .install_disc_image = install_disc_image,
        .poll_disc_image_install = poll_disc_image_install,
        .refresh_image_name = refresh_image_name,
        .install_vkd3d = install_vkd3d,
        .open_logs_folder = open_logs_folder,
        .open_game_folder = open_game_folder,
        .remove_title_background = remove_title_background,
        .title_music_loaded = title_music_loaded,
        .load_title_music = load_title_music,
        .start_title_music = start_title_music,
    };
}
