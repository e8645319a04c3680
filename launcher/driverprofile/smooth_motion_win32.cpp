/*
 * Runs the Smooth Motion read and write over the process's driver table, logging to the profile
 * log.
 */
#include "driverprofile/profile_log.hpp"
#include "driverprofile/smooth_motion.hpp"

int read_smooth_motion_state() { return read_smooth_motion_state(nvapi_table()); }

ProfileResult set_smooth_motion(bool on) { return set_smooth_motion(nvapi_table(), on, log_profile_step); }
