#include "shell/dispatch.hpp"

#include "gamefiles/disc_image_install.hpp"
#include "settings/save_failure.hpp"
#include "shell/status_line.hpp"

namespace {
// Clears a one-shot flag and tells whether it was raised, so each request runs once.
bool take(bool& flag)
{
    const bool raised = flag;
    flag = false;
    return raised;
}

// After an install (also a cancelled one): the name on screen, and the music, which lives
// on the disc image, so a first image brings it.
void after_image_install(LauncherState& state, const LauncherActions& actions)
{
    actions.refresh_image_name(state);
    if (!actions.title_music_loaded()) {
        actions.load_title_music(state);
        actions.start_title_music(state);
    }
}

std::string save_now(LauncherState& state, const LauncherActions& actions)
{
    return settle_save(state, actions.save_settings(state.settings));
}

// Saves before the game starts; when that fails, only the player's Yes starts it with the
// file as it is.
bool saved_or_accepted(LauncherState& state, const LauncherActions& actions)
{
    const std::string reason = save_now(state, actions);
    return reason.empty() || actions.start_with_previous_settings(reason);
}

void take_background_save_result(LauncherState& state, const LauncherActions& actions, uint64_t now_ms)
{
    const std::optional<std::string> reason = actions.take_background_save_result();
    if (!reason) return;
    report_save(state, *reason);
    if (reason->empty()) return;
    state.settings_dirty = true;  // what was not written is still to be written
    state.live_save_retry_at = now_ms + live_save_retry_ms;
}

}  // namespace

bool live_save_due(LauncherState& state, uint64_t now_ms)
{
    if (!state.game_running || !state.settings_dirty || now_ms < state.live_save_retry_at) return false;
    if (state.live_save_started_at == 0) state.live_save_started_at = now_ms;
    if (now_ms - state.live_save_started_at < live_save_delay_ms) return false;
    state.live_save_started_at = 0;
    return true;
}

std::string settle_save(LauncherState& state, std::string reason)
{
    if (reason.empty()) state.settings_dirty = false;
    return reason;
}

void report_save(LauncherState& state, const std::string& reason)
{
    if (!reason.empty()) post_outcome(state, settings_not_saved_text(reason));
    else if (state.status_text.starts_with(settings_not_saved_start)) state.status_text.clear();
}

void dispatch_requests(LauncherState& state, const LauncherActions& actions, uint64_t now_ms)
{
    if (const int result = actions.take_profile_result(); result >= 0) {
        state.profile_job_busy = false;
        actions.apply_profile_result(state, result);
    }
    if (!state.profile_job_busy && state.settings.frame_generation != state.applied_frame_generation)
        actions.sync_smooth_motion(state);

    if (actions.poll_disc_image_install(state, now_ms)) after_image_install(state, actions);
    // While the image is copied, nothing may start from the old one or replace it.
    if (state.disc_image_copying &&
        (take(state.play_requested) | take(state.record_title_requested) | take(state.choose_image_requested))) {
        post_outcome(state, wait_for_copy_text);
        state.copy_wait_shown_at = now_ms;
    }

    take_background_save_result(state, actions, now_ms);
    if (take(state.save_requested)) {
        const std::string reason = save_now(state, actions);
        if (reason.empty()) post_outcome(state, "Settings saved.");
        else report_save(state, reason);
    }
    if (take(state.play_requested) && saved_or_accepted(state, actions)) actions.play_game(state);
    if (take(state.focus_game_requested)) actions.focus_game(state);
    if (live_save_due(state, now_ms)) {
        // The game reads the file while it runs: its write must never stall a frame. Its
        // result comes back in a later turn.
        actions.save_settings_in_background(state.settings);
        state.settings_dirty = false;
    }
    if (take(state.choose_image_requested)) {
        actions.install_disc_image(state);
        after_image_install(state, actions);
    }
    if (take(state.record_title_requested) && saved_or_accepted(state, actions)) actions.record_title(state);
    if (take(state.remove_background_requested)) actions.remove_title_background(state);
    if (take(state.open_logs_requested)) actions.open_logs_folder();
    if (take(state.add_vulkan_layer_requested)) actions.install_vkd3d(state);
    if (take(state.open_game_folder_requested)) actions.open_game_folder();
}
