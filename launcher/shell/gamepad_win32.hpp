// The controller on Windows: XInput, loaded from the system folder only, read once per
// frame while the launcher's window is in front, and the launcher's own message boxes
// answered with it.
#pragma once

#include <windows.h>

#include "shell/launcher_state.hpp"

// The pads are looked for again before the next frame that may read them: after the first
// frame (which loads XInput), and whenever Windows reports a device change.
void request_pad_scan();

// Before each frame's ImGui::NewFrame: finds the pads when a look is due, reads the one
// that drives the launcher and hands its buttons to the GUI and the state. Does nothing
// (no XInput call) while no pad is known, or the window is not the foreground window.
void poll_gamepad(LauncherState& state);

// Keyboard and mouse messages make the pad no longer the input last used.
void note_input_message(UINT message, WPARAM wparam, LPARAM lparam, LauncherState& state);

// From now on, the launcher's message boxes (caption "The Vandrels") on this thread answer
// the pad: A takes the default button, B the cancel or No button.
void answer_message_boxes_with_pad();
