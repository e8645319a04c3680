// The game's Smooth Motion setting in NVIDIA's driver profile: read it, set it on or off.
#pragma once

#include <cstdint>

#include "driverprofile/nvapi_interface.hpp"

// Outcome of a driver-profile change; also the helper process's exit code.
enum ProfileResult : int {
    profile_done = 0,
    profile_no_driver = 1,      // no NVIDIA driver answered
    profile_no_permission = 2,  // the driver refused for lack of rights, or Windows did not elevate
    profile_refused = 3,        // any other refusal
};

constexpr char16_t game_application_name[] = u"Vandrels.exe";
constexpr char16_t game_profile_name[] = u"The Vandrels (PC port)";
constexpr uint32_t smooth_motion_setting_id = 0xB0D384C0;       // 1 on, 0 off
constexpr uint32_t smooth_motion_apis_setting_id = 0xB0CC0875;  // written when turning on
constexpr uint32_t smooth_motion_apis_value = 7;

// Appends one line to the profile log: the step's label and the driver's status.
using ProfileLogFn = void (*)(const char* label, int status);

// One driver-settings session with the store loaded into it, closed when it goes out of
// scope. A handle of null means there is no usable NVIDIA driver.
class SmoothMotionSession {
public:
    explicit SmoothMotionSession(const NvApiTable& table);
    ~SmoothMotionSession();
    SmoothMotionSession(const SmoothMotionSession&) = delete;
    SmoothMotionSession& operator=(const SmoothMotionSession&) = delete;

    const NvApiTable& table;
    NvDrsSessionHandle handle = nullptr;
};

// -1 no NVIDIA driver, 0 off, 1 on: the game's profile, or the base profile when the game
// is in none.
int read_smooth_motion_state(const NvApiTable& table);

// Writes the setting (and, when turning on, the APIs setting) into the game's profile,
// creating or reusing "The Vandrels (PC port)" when the game is in no profile, and saves.
// Every refused step and the success are logged; nothing is logged without a driver.
ProfileResult set_smooth_motion(const NvApiTable& table, bool on, ProfileLogFn log);

// The failure code of a refused step.
constexpr ProfileResult failure_code(int status)
{
    return status == nvapi_invalid_user_privilege ? profile_no_permission : profile_refused;
}

// --- Windows only -------------------------------------------------------------------------

// The above over the process's table, logging to logs\nvidia_profile.log.
int read_smooth_motion_state();
ProfileResult set_smooth_motion(bool on);
