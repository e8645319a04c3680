#include <windows.h>

#include "driverprofile/smooth_motion.hpp"
#include "driverprofile/smooth_motion_helper.hpp"

int run_smooth_motion_helper(bool on)
{
    // This copy runs with administrator rights: before anything can load a library, keep
    // every later load to the system folder, never the game's folder that the player's
    // own programs may write to.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    return set_smooth_motion(on);
}
