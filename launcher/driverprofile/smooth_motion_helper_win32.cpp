/*
 * Windows helper mode: limits DLL search to System32 and returns the change's ProfileResult.
 */
#include <windows.h>

#include "driverprofile/smooth_motion.hpp"
#include "driverprofile/smooth_motion_helper.hpp"

bool limit_library_search_to_system_folder() { return SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) != 0; }

int run_smooth_motion_helper(bool on) { return set_smooth_motion(on); }
