// Which subsystem answers which request of the screen. A subsystem that is not part of
// the launcher yet leaves its entries empty (see LauncherActions).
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
bool ask_to_start_with_previous_settings(const std::string& reason)
{
    const std::string question = start_with_previous_settings_question(reason);
    std::wstring text(question.size(), L'\0');
    text.resize(std::size_t(MultiByteToWideChar(CP_UTF8, 0, question.data(), int(question.size()), text.data(),
                                                int(text.size()))));
    return MessageBoxW(g_window, text.c_str(), L"The Vandrels", MB_YESNO | MB_ICONQUESTION) == IDYES;
}
}  // namespace

LauncherActions make_launcher_actions()
{
    LauncherActions actions;
    // Every save goes through the settings writer, so a live save still under way
    // is never overtaken or undone by a later one.
    actions.save_settings = [](const Settings& s) { return write_settings_now(s, save_settings); };
    actions.save_settings_in_background = [](const Settings& s) { write_settings_later(s, save_settings); };
    actions.take_background_save_result = take_settings_write_result;
    actions.start_with_previous_settings = ask_to_start_with_previous_settings;
    actions.open_logs_folder = open_logs_folder;
    actions.open_game_folder = open_game_folder;
    actions.play_game = play_game;
    actions.focus_game = bring_game_forward;
    actions.record_title = record_title;
    actions.refresh_image_name = refresh_image_name;
    actions.install_disc_image = install_disc_image;
    actions.poll_disc_image_install = poll_disc_image_install;
    actions.stop_disc_image_install = stop_disc_image_install;
    actions.vkd3d_installed = vkd3d_installed;
    actions.install_vkd3d = install_vkd3d;
    actions.load_title_music = load_title_music;
    actions.start_title_music = start_title_music;
    actions.stop_title_music = stop_title_music;
    actions.keep_title_music_in_line = keep_title_music_in_line;
    actions.release_audio = release_audio;
    actions.title_music_loaded = title_music_loaded;
    actions.upload_background_frame = upload_background_frame;
    actions.start_title_background = start_title_background;
    actions.stop_title_background = stop_title_background;
    actions.remove_title_background = remove_title_background;
    actions.take_profile_result = take_profile_result;
    actions.apply_profile_result = apply_profile_result;
    actions.sync_smooth_motion = sync_smooth_motion;
    return actions;
}
