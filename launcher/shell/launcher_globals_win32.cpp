/*
 * Defines the launcher's process-wide state, window handle and interface scale.
 */
#include "shell/launcher_globals_win32.hpp"

LauncherState g_launcher;
HWND g_window = nullptr;
float g_ui_scale = 1.0f;
