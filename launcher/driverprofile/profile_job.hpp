// Keeping the Frame generation option and the driver's Smooth Motion state in step: the
// sync that starts a profile job and the handling of its result, both on the GUI thread.
#pragma once

#include <cstdint>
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

// The job's result from the elevated copy's exit code; `read` is false when the code could
// not be read. Only 0 to 3 are ProfileResults: a crash (an NTSTATUS such as 0xC0000005), a
// process ended with -1 or any other code is an "other refusal" (3), so the result is always
// one the dispatch handles and the job never stays busy.
int elevated_copy_result(bool read, uint32_t exit_code);

// --- Windows only -------------------------------------------------------------------------

// The pending job result, or -1 (exchanged, so each result is taken once).
int take_profile_result();
// The two steps above with the real job thread and log.
void sync_smooth_motion(LauncherState& state);
void apply_profile_result(LauncherState& state, int result);
