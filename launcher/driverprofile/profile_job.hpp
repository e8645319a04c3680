// Keeping the Frame generation option and the driver's Smooth Motion state in step: the
// sync that starts a profile job and the handling of its result, both on the GUI thread.
#pragma once

#include <string>

struct LauncherState;

// Starts the profile job for `target` (true: on); the job hands its ProfileResult back later.
using StartProfileJobFn = void (*)(bool target);

// Called when no job is busy and frame_generation differs from applied_frame_generation:
// starts a job when the driver's state must change.
void sync_smooth_motion(LauncherState& state, StartProfileJobFn start_job);

// Applies a finished job's result to the state and the status line; `log_detail` is asked
// only for a driver refusal. A Frame generation change made while the job ran is left
// unapplied, so the sync that follows in the same turn acts on it.
void apply_profile_result(LauncherState& state, int result, std::string (*log_detail)());

// --- Windows only -------------------------------------------------------------------------

// The pending job result, or -1 (exchanged, so each result is taken once).
int take_profile_result();
// The two steps above with the real job thread and log.
void sync_smooth_motion(LauncherState& state);
void apply_profile_result(LauncherState& state, int result);
