/*
 * Turns each pad reading into launcher requests and GUI navigation keys. take_pad_reading folds
 * the left stick into the d-pad and finds the buttons newly pressed since the last reading. It
 * acts on B, the shoulders, Start and Y itself, then returns the held d-pad, A and B buttons that
 * none of those consumed. tell_gui_pad_buttons passes a button mask to ImGui as key events, only
 * where it changed. PadTracker carries held, consumed and told bits between calls.
 */
#include "shell/gamepad.hpp"

#include <cstdlib>

#include "imgui.h"
#include "screens/pages.hpp"

namespace {

constexpr uint16_t vk_escape = 27;
constexpr uint16_t dpad_buttons = pad_button::dpad_up | pad_button::dpad_down | pad_button::dpad_left |
                                  pad_button::dpad_right;
// What the GUI's navigation may see of the pad; the rest is the launcher's.
constexpr uint16_t gui_buttons = dpad_buttons | pad_button::a | pad_button::b;

struct GuiKey {
    uint16_t button;
    ImGuiKey key;
};
constexpr GuiKey gui_keys[] = {
    {pad_button::dpad_up, ImGuiKey_GamepadDpadUp},     {pad_button::dpad_down, ImGuiKey_GamepadDpadDown},
    {pad_button::dpad_left, ImGuiKey_GamepadDpadLeft}, {pad_button::dpad_right, ImGuiKey_GamepadDpadRight},
    {pad_button::a, ImGuiKey_GamepadFaceDown},         {pad_button::b, ImGuiKey_GamepadFaceRight},
};

// Strictly greater: a value equal to the dead zone still counts as resting.
bool out_of_dead_zone(int value, int dead_zone) { return std::abs(value) > dead_zone; }

void to_page(LauncherState& state, int page) {
    // Out-of-range targets are ignored, so the left shoulder on page 0 (target -1) does nothing
    // rather than wrapping.
    if (page < 0 || page >= page_count || page == state.current_page) return;
    state.current_page = page;
    state.focus_request = FocusRequest::first_control;
}

// B when neither an open list nor the slider takes it.
void back(LauncherState& state) {
    if (state.capture_slot >= 0) {
        state.captured_key = vk_escape;  // ends the capture as Esc does
        return;
    }
    state.focus_request = FocusRequest::page_entry;
    state.focus_request_page = state.current_page;
}

// Start: the footer's primary button, when it is enabled.
void start(LauncherState& state) {
    if (state.game_running) state.focus_game_requested = true;
    else if (!state.disc_image_path.empty()) state.play_requested = true;
}

float right_stick_scroll(const PadReading& reading) {
    if (!out_of_dead_zone(reading.right_y, right_stick_dead_zone)) return 0.0f;
    // Stick up scrolls the page up, towards its top.
    return -float(reading.right_y) / 32767.0f * pad_scroll_speed;
}

}  // namespace

bool pad_in_use(const PadReading& reading) {
    return reading.buttons != 0 || out_of_dead_zone(reading.left_x, left_stick_dead_zone) ||
           out_of_dead_zone(reading.left_y, left_stick_dead_zone) ||
           out_of_dead_zone(reading.right_x, right_stick_dead_zone) ||
           out_of_dead_zone(reading.right_y, right_stick_dead_zone);
}

uint16_t folded_buttons(const PadReading& reading) {
    uint16_t buttons = reading.buttons;
    const int x = reading.left_x, y = reading.left_y;
    // Only the dominant axis counts, ties going to x: x 20000, y -25000 yields dpad_down alone,
    // never a diagonal pair.
    if (std::abs(x) >= std::abs(y)) {
        if (out_of_dead_zone(x, left_stick_dead_zone)) buttons |= x > 0 ? pad_button::dpad_right : pad_button::dpad_left;
    } else if (out_of_dead_zone(y, left_stick_dead_zone)) {
        buttons |= y > 0 ? pad_button::dpad_up : pad_button::dpad_down;
    }
    return buttons;
}

uint16_t take_pad_reading(PadTracker& tracker, const PadReading& reading, LauncherState& state,
                          const GuiSituation& gui) {
    const uint16_t held = folded_buttons(reading);
    // Edges only: a button held across readings is pressed once.
    const uint16_t pressed = held & ~tracker.held;
    tracker.held = held;
    // A consumed button stays hidden from the GUI only until it is released.
    tracker.consumed &= held;
    if (pad_in_use(reading)) state.pad_last_used = true;

    const bool capturing = state.capture_slot >= 0;
    const bool gui_busy = gui.list_open || gui.item_active;
    if (pressed & pad_button::b) {
        // With a list open or an item active, B is left to the GUI to close or release it.
        if (capturing || !gui_busy) {
            back(state);
            tracker.consumed |= pad_button::b;
        }
    }
    // A key capture is the keyboard's: the pad only cancels it.
    if (capturing) {
        // Everything held now is consumed, so buttons held when the capture ends do not reach the
        // GUI.
        tracker.consumed |= held;
        state.pad_scroll = 0.0f;
        return 0;
    }
    if (!gui_busy) {
        if (pressed & pad_button::left_shoulder) to_page(state, state.current_page - 1);
        if (pressed & pad_button::right_shoulder) to_page(state, state.current_page + 1);
        if (pressed & pad_button::start) start(state);
        if (pressed & pad_button::y) state.save_requested = true;
    }
    state.pad_scroll = right_stick_scroll(reading);
    // Shoulders, Start and Y never reach the GUI, and a consumed B is withheld.
    return held & gui_buttons & ~tracker.consumed;
}

void tell_gui_pad_buttons(PadTracker& tracker, uint16_t buttons, ImGuiIO& io) {
    buttons &= gui_buttons;
    for (const GuiKey& k : gui_keys) {
        const bool down = (buttons & k.button) != 0;
        // Only changes become events, so a held button is one key-down, not one per frame.
        if (down != ((tracker.told & k.button) != 0)) io.AddKeyEvent(k.key, down);
    }
    tracker.told = buttons;
}

void hold_box_answer(PadTracker& tracker, const PadReading& now, const PadReading& answer) {
    // Buttons that answered a message box and are still down count as held and consumed, so the
    // press does not fire again as a new press after the box closes.
    tracker.held = folded_buttons(now) & folded_buttons(answer);
    tracker.consumed = tracker.held;
}
