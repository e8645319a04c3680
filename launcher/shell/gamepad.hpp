// A controller as XInput reports it, and what the launcher makes of it. Pure: the shell
// reads the pad (gamepad_win32.cpp) and hands each reading here.
//
// The GUI's own gamepad navigation sees only the D-pad (with the left stick folded in),
// A (activate) and B (cancel). Every other button means something of the launcher's own,
// so the GUI never takes LB, RB or X as its tweak or menu keys.
#pragma once

#include <cstdint>

#include "shell/launcher_state.hpp"

struct ImGuiIO;

// XInput's button bits (XINPUT_GAMEPAD_*), spelled out so this side needs no <windows.h>.
namespace pad_button {
constexpr uint16_t dpad_up = 0x0001, dpad_down = 0x0002, dpad_left = 0x0004, dpad_right = 0x0008;
constexpr uint16_t start = 0x0010, back = 0x0020, left_thumb = 0x0040, right_thumb = 0x0080;
constexpr uint16_t left_shoulder = 0x0100, right_shoulder = 0x0200;
constexpr uint16_t a = 0x1000, b = 0x2000, x = 0x4000, y = 0x8000;
}  // namespace pad_button

// XInput's documented dead zones of the two sticks.
constexpr int left_stick_dead_zone = 7849;
constexpr int right_stick_dead_zone = 8689;

// The right stick at full tilt scrolls this many layout units per second.
constexpr float pad_scroll_speed = 900.0f;

struct PadReading {
    uint16_t buttons = 0;
    int16_t left_x = 0, left_y = 0;  // up is positive, as XInput has it
    int16_t right_x = 0, right_y = 0;
};

// Someone is using the pad: a button, or a stick out of its dead zone.
bool pad_in_use(const PadReading& reading);

// The buttons with the left stick folded into the D-pad: the stick's dominant axis, once
// out of its dead zone, presses that direction.
uint16_t folded_buttons(const PadReading& reading);

// What the GUI held when the reading was taken (from the frame before).
struct GuiSituation {
    bool list_open = false;    // an open list (a popup) takes B itself
    bool item_active = false;  // the slider, entered with A, takes B itself
};

// The pad between readings.
struct PadTracker {
    uint16_t held = 0;      // folded buttons of the last reading
    uint16_t consumed = 0;  // held buttons the launcher took for itself; the GUI sees them once released
    uint16_t told = 0;      // the GUI's buttons it was last told are down
};

// One reading of the pad that drives the launcher: the launcher's own buttons act on the
// state (pages, PLAY, Save, cancelling a key capture, back to the sidebar); returns the
// buttons the GUI must see held (D-pad, A, B).
uint16_t take_pad_reading(PadTracker& tracker, const PadReading& reading, LauncherState& state,
                          const GuiSituation& gui);

// Tells the GUI which of its gamepad buttons changed since the last call.
void tell_gui_pad_buttons(PadTracker& tracker, uint16_t gui_buttons, ImGuiIO& io);

// After a message box took its presses: what answered it (`answer`, the reading then), where
// still down `now`, counts as already pressed and acts again only once released; a press
// made since the answer is the launcher's.
void hold_box_answer(PadTracker& tracker, const PadReading& now, const PadReading& answer);
