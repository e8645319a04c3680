// What the CONTROLS page shows in its scrolling region: the keyboard and mouse bindings
// with their key boxes, or the controller's own layout. Both draw into the current child
// window, their positions relative to its scrolled top-left corner.
#pragma once

struct LauncherState;

void draw_binding_list(LauncherState& state);
void draw_controller_legend(LauncherState& state);
