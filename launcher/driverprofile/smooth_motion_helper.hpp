// The window-less mode in which an elevated copy of the launcher writes the driver's
// Smooth Motion setting for the game: "--smooth-motion=on" or "--smooth-motion=off".
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The arguments of a full Windows command line after the program name, split by the
// rules Windows programs use (quotes group, backslashes escape only quotes).
std::vector<std::wstring> command_line_arguments(std::wstring_view command_line);

// -1 when no argument is the helper switch; else 1 when its value is exactly "on", 0 for
// any other value. Only a whole argument counts, so a folder name in the program's path
// can neither start the helper nor choose its target.
int smooth_motion_switch(std::wstring_view command_line);

// --- Windows only -------------------------------------------------------------------------

// The helper mode's first step: keeps every later library load of the process, the loader's
// own included, to the system folder, never the game's folder that the player's programs
// may write to. False when Windows could not do so.
bool limit_library_search_to_system_folder();

// The helper mode, once the search is limited: sets Smooth Motion and returns the
// ProfileResult as the exit code. Touches no window, mutex, COM apartment or settings file.
int run_smooth_motion_helper(bool on);
