#include "screens/launcher_screen.hpp"

#include "imgui_internal.h"
#include "screens/pages.hpp"
#include "screens/widgets.hpp"
#include "shell/launcher_state.hpp"

namespace {

constexpr uint16_t vk_escape = 27;

// The window procedure only catches a key while a capture runs; the binding is
// written here, after the frame, so the list never sees a half-finished capture.
void finish_key_capture(LauncherState& state) {
    if (state.capture_slot < 0 || state.captured_key == 0) return;
    // A slot or column outside the table would write past the bindings: such a
    // capture is dropped like a cancelled one.
    const bool slot_valid = state.capture_slot < binding_action_count &&
                            (state.capture_column == 0 || state.capture_column == 1);
    if (state.captured_key != vk_escape && slot_valid) {
        state.settings.key_bindings[state.capture_slot][state.capture_column] = state.captured_key;
        state.settings_dirty = true;
    }
    state.capture_slot = -1;
    state.captured_key = 0;
}

// The sidebar and the rest (page and footer) are two columns for the keyboard's and the
// pad's focus: up and down stay in the column the focus is in, left and right cross. In
// one window the library would otherwise take a sidebar entry a little lower as the
// nearest control below a page's control.
struct FocusColumns {
    bool vertical_move = false;
    bool horizontal_move = false;
    bool in_sidebar = false;
};

FocusColumns focus_columns(float ui_scale) {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    FocusColumns columns;
    if (!g.NavMoveScoringItems || !g.NavWindow || g.NavId == 0) return columns;
    columns.vertical_move = g.NavMoveDir == ImGuiDir_Up || g.NavMoveDir == ImGuiDir_Down;
    columns.horizontal_move = g.NavMoveDir == ImGuiDir_Left || g.NavMoveDir == ImGuiDir_Right;
    const ImRect focus = ImGui::WindowRectRelToAbs(g.NavWindow, g.NavWindow->NavRectRel[ImGuiNavLayer_Main]);
    columns.in_sidebar = focus.Max.x <= sidebar_width * ui_scale + 1.0f;
    return columns;
}

// Items of the column the focus is not in sit out a vertical move.
void begin_column(const FocusColumns& columns, bool sidebar) {
    ImGui::PushItemFlag(ImGuiItemFlags_NoNav, columns.vertical_move && columns.in_sidebar != sidebar);
}

// A move across that found nothing at the focus's height (the library looks only there)
// lands on the page's first control, or on the current page's sidebar entry.
void cross_columns_when_nothing_found(LauncherState& state, const FocusColumns& columns) {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    if (!columns.horizontal_move || g.NavMoveResultLocal.ID != 0 || g.NavMoveResultOther.ID != 0) return;
    if (columns.in_sidebar && g.NavMoveDir == ImGuiDir_Right) {
        state.focus_request = FocusRequest::first_control;
    } else if (!columns.in_sidebar && g.NavMoveDir == ImGuiDir_Left) {
        state.focus_request = FocusRequest::page_entry;
        state.focus_request_page = state.current_page;
    }
}

void draw_page(LauncherState& state, double t) {
    switch (state.current_page) {
    case page_video: draw_video_page(state); break;
    case page_controls: draw_controls_page(state); break;
    case page_game: draw_game_page(state); break;
    case page_advanced: draw_advanced_page(state); break;
    case page_about: draw_about_page(state); break;
    default: draw_home_page(state, t); break;
    }
}

}  // namespace

void draw_launcher_screen(LauncherState& state, float ui_scale) {
    set_widget_context(state, ui_scale);
    const double t = ImGui::GetTime();
    // A player who takes the mouse sees no focus frame: this GUI version hides it only
    // at a click, so a move hides it here.
    const ImVec2 mouse_moved = ImGui::GetIO().MouseDelta;
    if (mouse_moved.x != 0.0f || mouse_moved.y != 0.0f) ImGui::GetCurrentContext()->NavDisableHighlight = true;

    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                       ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse |
                                       ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_NoBringToFrontOnFocus |
                                       // The device clears every frame to the window colour, so the
                                       // window's own fill would repaint 0.9 M pixels to the same
                                       // values; on a software rasteriser that is a bare window's
                                       // whole frame.
                                       ImGuiWindowFlags_NoBackground;
    ImGui::Begin("##launcher", nullptr, flags);
    const FocusColumns columns = focus_columns(ui_scale);
    begin_column(columns, false);
    set_drawing_page(true);
    draw_page(state, t);
    set_drawing_page(false);
    ImGui::PopItemFlag();
    // A page without controls (ABOUT) hands the focus to its sidebar entry.
    if (state.focus_request == FocusRequest::first_control) {
        state.focus_request = FocusRequest::page_entry;
        state.focus_request_page = state.current_page;
    }
    begin_column(columns, true);
    draw_sidebar(state);
    ImGui::PopItemFlag();
    begin_column(columns, false);
    draw_footer(state);
    ImGui::PopItemFlag();
    ImGui::End();
    cross_columns_when_nothing_found(state, columns);

    finish_key_capture(state);
}
