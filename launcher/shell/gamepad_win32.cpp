#include "shell/gamepad_win32.hpp"

#include <xinput.h>

#include "imgui.h"
#include "imgui_internal.h"
#include "screens/pages.hpp"
#include "shell/gamepad.hpp"
#include "shell/launcher_globals_win32.hpp"
#include "shell/system_library_win32.hpp"

namespace {

using GetStateFn = DWORD(WINAPI*)(DWORD user_index, XINPUT_STATE* state);

constexpr int pad_slots = 4;
constexpr wchar_t message_box_caption[] = L"The Vandrels";

struct Pads {
    bool looked_for_xinput = false;
    GetStateFn get_state = nullptr;
    bool scan_due = false;  // the first look follows the first frame
    bool first_scan = true;
    bool connected[pad_slots] = {};
    int driving = -1;          // the slot whose input drives the launcher
    bool reading = false;      // the last frame read the pad (window in front, pad known)
    bool box_answered = false;  // a message box took presses the main loop must not see again
    PadReading box_answer;      // the reading that answered it
    PadTracker tracker;
    LPARAM last_mouse = -1;
};
Pads pads;

// Windows' own XInput from the system folder; never by a bare name, which would look in the
// game's folder first.
GetStateFn xinput_get_state()
{
    if (!pads.looked_for_xinput) {
        pads.looked_for_xinput = true;
        for (const wchar_t* name : {L"xinput1_4.dll", L"xinput9_1_0.dll"}) {
            pads.get_state = system_function<GetStateFn>(name, "XInputGetState");
            if (pads.get_state) break;
        }
    }
    return pads.get_state;
}

bool read_slot(int slot, PadReading& out)
{
    XINPUT_STATE state = {};
    if (!pads.get_state || pads.get_state(DWORD(slot), &state) != ERROR_SUCCESS) return false;
    out.buttons = state.Gamepad.wButtons;
    out.left_x = state.Gamepad.sThumbLX;
    out.left_y = state.Gamepad.sThumbLY;
    out.right_x = state.Gamepad.sThumbRX;
    out.right_y = state.Gamepad.sThumbRY;
    return true;
}

bool any_pad()
{
    for (bool c : pads.connected)
        if (c) return true;
    return false;
}

void set_gui_has_gamepad(bool has)
{
    ImGuiIO& io = ImGui::GetIO();
    if (has) io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
    else io.BackendFlags &= ~ImGuiBackendFlags_HasGamepad;
}

// Buttons held as the pad goes out of reach act again only once released and pressed anew;
// a button pressed while out of reach is a press when the window is back in front.
void stop_reading(LauncherState& state)
{
    if (!pads.reading) return;
    pads.reading = false;
    pads.tracker.consumed = pads.tracker.held;
    tell_gui_pad_buttons(pads.tracker, 0, ImGui::GetIO());
    state.pad_scroll = 0.0f;
}

// Looks at every slot; the readings of the pads found serve as this frame's.
void scan(LauncherState& state, PadReading (&readings)[pad_slots])
{
    pads.scan_due = false;
    if (!xinput_get_state()) return;
    for (int slot = 0; slot < pad_slots; ++slot) pads.connected[slot] = read_slot(slot, readings[slot]);
    const bool found = any_pad();
    set_gui_has_gamepad(found);
    if (!found) stop_reading(state);
    if (pads.first_scan && found) {
        // A player who starts with a pad in hand: PLAY when it can start the game, else the
        // first step of a new player, the GAME page where the disc image is chosen.
        const bool play_enabled = state.game_running || !state.disc_image_path.empty();
        state.focus_request = play_enabled ? FocusRequest::play : FocusRequest::page_entry;
        state.focus_request_page = page_game;
        state.pad_last_used = true;
    }
    pads.first_scan = false;
}

// The reading of the pad that drives the launcher: the current one while it is used, else
// the first that reports input. A pad that no longer answers is forgotten until the next look.
bool read_driving_pad(PadReading& out, const PadReading* scanned = nullptr)
{
    PadReading readings[pad_slots];
    int first_in_use = -1, first_connected = -1;
    for (int slot = 0; slot < pad_slots; ++slot) {
        if (!pads.connected[slot]) continue;
        if (scanned) {
            readings[slot] = scanned[slot];
        } else if (!read_slot(slot, readings[slot])) {
            pads.connected[slot] = false;
            continue;
        }
        if (first_connected < 0) first_connected = slot;
        if (first_in_use < 0 && pad_in_use(readings[slot])) first_in_use = slot;
    }
    if (first_connected < 0) return false;
    const bool driver_here = pads.driving >= 0 && pads.connected[pads.driving];
    if (!driver_here || (first_in_use >= 0 && !pad_in_use(readings[pads.driving])))
        pads.driving = first_in_use >= 0 ? first_in_use : first_connected;
    out = readings[pads.driving];
    return true;
}

bool launcher_in_front() { return GetForegroundWindow() == g_window && !IsIconic(g_window); }

// --- message boxes -------------------------------------------------------------------------

constexpr UINT_PTR box_timer = 0x7AD;
constexpr UINT box_period_ms = 30;
HHOOK box_hook = nullptr;
uint16_t box_held = 0;

bool is_launcher_message_box(HWND window)
{
    wchar_t name[16] = {}, title[32] = {};
    GetClassNameW(window, name, 16);
    GetWindowTextW(window, title, 32);
    return lstrcmpW(name, L"#32770") == 0 && lstrcmpW(title, message_box_caption) == 0 &&
           GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}

bool has_button(HWND box, int id) { return GetDlgItem(box, id) != nullptr; }

int default_button(HWND box)
{
    const LRESULT result = SendMessageW(box, DM_GETDEFID, 0, 0);
    if (HIWORD(result) == DC_HASDEFID && has_button(box, LOWORD(result))) return LOWORD(result);
    return has_button(box, IDOK) ? IDOK : has_button(box, IDYES) ? IDYES : 0;
}

// Esc's answer where the box has one (Cancel, or OK in a box of OK alone); else No.
int cancel_button(HWND box)
{
    for (int id : {IDCANCEL, IDNO, IDOK})
        if (has_button(box, id)) return id;
    return 0;
}

void CALLBACK read_pad_for_box(HWND box, UINT, UINT_PTR, DWORD)
{
    // The box is modal over the launcher's window: in front is either of them.
    const HWND front = GetForegroundWindow();
    PadReading reading;
    if ((front != box && front != GetWindow(box, GW_OWNER)) || !read_driving_pad(reading)) return;
    const uint16_t pressed = reading.buttons & ~box_held;
    box_held = reading.buttons;
    const int id = (pressed & pad_button::a) ? default_button(box) : (pressed & pad_button::b) ? cancel_button(box) : 0;
    if (!id) return;
    pads.box_answered = true;
    pads.box_answer = reading;
    KillTimer(box, box_timer);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(box, id)));
}

// A message box runs its own message loop; a timer on the box reads the pad inside it.
LRESULT CALLBACK watch_for_message_box(int code, WPARAM wparam, LPARAM lparam)
{
    if (code == HCBT_ACTIVATE && any_pad()) {
        const HWND window = HWND(wparam);
        if (is_launcher_message_box(window)) {
            PadReading reading;
            // What is held as the box appears (the Start that raised it) answers nothing.
            box_held = read_driving_pad(reading) ? reading.buttons : 0;
            SetTimer(window, box_timer, box_period_ms, read_pad_for_box);
        }
    }
    return CallNextHookEx(box_hook, code, wparam, lparam);
}

}  // namespace

void request_pad_scan() { pads.scan_due = true; }

void poll_gamepad(LauncherState& state)
{
    if (!pads.scan_due && !any_pad()) return;  // no pad: not a single call per frame
    if (!launcher_in_front()) {
        stop_reading(state);
        return;
    }
    PadReading scanned[pad_slots];
    const bool scanning = pads.scan_due;
    if (scanning) scan(state, scanned);
    PadReading reading;
    if (!any_pad() || !read_driving_pad(reading, scanning ? scanned : nullptr)) {
        if (!any_pad()) set_gui_has_gamepad(false);
        stop_reading(state);
        return;
    }
    // The presses that answered a message box are not the launcher's.
    if (pads.box_answered) {
        hold_box_answer(pads.tracker, reading, pads.box_answer);
        pads.box_answered = false;
    }
    pads.reading = true;
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    const GuiSituation gui{g.OpenPopupStack.Size > 0, g.ActiveId != 0};
    const uint16_t gui_buttons = take_pad_reading(pads.tracker, reading, state, gui);
    tell_gui_pad_buttons(pads.tracker, gui_buttons, ImGui::GetIO());
}

void note_input_message(UINT message, WPARAM wparam, LPARAM lparam, LauncherState& state)
{
    switch (message) {
    case WM_MOUSEMOVE:
        // Windows repeats a move at the same place (a window shown under the pointer).
        if (pads.last_mouse != -1 && pads.last_mouse != lparam) state.pad_last_used = false;
        pads.last_mouse = lparam;
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Keys a controller sends as key messages (VK_GAMEPAD_*) are the pad's own.
        if (wparam < 0xC3 || wparam > 0xDA) state.pad_last_used = false;
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
    case WM_MOUSEWHEEL:
        state.pad_last_used = false;
        break;
    case WM_DEVICECHANGE:
        request_pad_scan();
        break;
    }
}

void answer_message_boxes_with_pad()
{
    if (!box_hook) box_hook = SetWindowsHookExW(WH_CBT, watch_for_message_box, nullptr, GetCurrentThreadId());
}
