/*
 * Keeps the Frame generation choice and the driver's Smooth Motion state in step on the GUI
 * thread. sync_smooth_motion records the choice as applied and, when the driver's known state
 * differs, marks a job busy and starts it through the callback. apply_profile_result later clears
 * the busy mark, updates the known driver state and the status line, and falls the option back to
 * Off after a failed turn-on. elevated_copy_result maps the helper's exit code onto the results
 * that dispatch handles.
 */
#include "driverprofile/profile_job.hpp"

#include "driverprofile/smooth_motion.hpp"
#include "shell/launcher_state.hpp"

void sync_smooth_motion(LauncherState& state, StartProfileJobFn start_job)
{
    // Marked applied before the early returns, so they leave no difference for the next sync to
    // act on.
    state.applied_frame_generation = state.settings.frame_generation;
    const bool target = state.settings.frame_generation == FrameGeneration::SmoothMotion;
    if (state.smooth_motion_state == -1) return;  // no NVIDIA driver: the choice stays as made
    // The driver already matches the choice, so no job starts.
    if (state.driver_smooth_motion_on == target) return;
    state.profile_job_busy = true;
    // Remembered so the result is judged against the job's own target, even if frame_generation
    // changes while it runs.
    state.profile_job_target = target;
    state.status_text = target ? "Turning on NVIDIA Smooth Motion..." : "Turning off NVIDIA Smooth Motion...";
    start_job(target);
}

int elevated_copy_result(bool read, uint32_t exit_code)
{
    // && binds before ?:, so the cast needs both conditions. Example: code 2 gives 2; 0xC0000005,
    // or a code that could not be read, gives profile_refused (3).
    return read && exit_code <= profile_refused ? static_cast<int>(exit_code) : profile_refused;
}

void apply_profile_result(LauncherState& state, int result, std::string (*log_detail)())
{
    state.profile_job_busy = false;
    const bool target = state.profile_job_target;
    switch (result) {
    case profile_done:
        state.driver_smooth_motion_on = target;
        // Only a finished job updates the known driver state; every other result leaves it as it
        // was.
        state.smooth_motion_state = target ? 1 : 0;
        if (target)
            state.status_text = state.game_running ? "NVIDIA Smooth Motion is set: restart the game to start it."
                                                   : "NVIDIA Smooth Motion is on: it starts with the game.";
        else
            state.status_text = state.game_running ? "NVIDIA Smooth Motion is off from the game's next start."
                                                   : "NVIDIA Smooth Motion is off.";
        break;
    case profile_no_driver:
        state.status_text = "NVIDIA Smooth Motion needs an NVIDIA GPU and its driver.";
        break;
    case profile_no_permission:
        state.status_text = "NVIDIA Smooth Motion was not changed: Windows' permission was not given.";
        break;
    default:
        state.status_text =
            "NVIDIA's driver refused Smooth Motion: " + log_detail() + " (logs\\nvidia_profile.log).";
        break;
    }
    // A refused turn-on puts the option back to what the driver really does; taking Off as
    // applied keeps that fall-back from starting a job of its own.
    if (result != profile_done && target && state.settings.frame_generation == FrameGeneration::SmoothMotion) {
        state.settings.frame_generation = FrameGeneration::Off;
        state.settings_dirty = true;
        state.applied_frame_generation = state.settings.frame_generation;
    }
}
