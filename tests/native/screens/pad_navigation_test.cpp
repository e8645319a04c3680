// The screen under controller navigation, headless: every kind of focusable control is
// reached with the D-pad and shows the focus frame in the accent colour, which the mouse
// hides again.
#include <gtest/gtest.h>

#include <vector>

#include "gui_harness.hpp"
#include "imgui_internal.h"
#include "screens/pages.hpp"
#include "screens/widgets.hpp"

namespace {

constexpr ImU32 accent = IM_COL32(0xc4, 0x20, 0x24, 0xff);

struct PadGui : GuiHarness {
    PadGui() {
        ImGuiIO& io = ImGui::GetIO();
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
        io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
    }

    // The page shown, the pointer away, and the focus put where a request puts it.
    void start_on(int page, FocusRequest request, int request_page = 0) {
        state.current_page = page;
        hover_nothing();
        frame();
        state.focus_request = request;
        state.focus_request_page = request_page;
        frame();
        frame();
    }

    void press(ImGuiKey key) {
        ImGui::SetCurrentContext(context);
        ImGui::GetIO().AddKeyEvent(key, true);
        frame();
        ImGui::GetIO().AddKeyEvent(key, false);
        frame();
        frame();
    }

    // The focused control's rectangle in layout units (empty when nothing has the focus).
    ImRect focused() const {
        const ImGuiContext& g = *context;
        if (!g.NavWindow || g.NavId == 0) return ImRect();
        const ImRect r = ImGui::WindowRectRelToAbs(g.NavWindow, g.NavWindow->NavRectRel[ImGuiNavLayer_Main]);
        return ImRect(r.Min.x / scale, r.Min.y / scale, r.Max.x / scale, r.Max.y / scale);
    }

    // The part of it its window shows ("Restore defaults" reaches above its region), which
    // the frame surrounds.
    ImRect shown_focused() const {
        ImRect r = focused();
        for (ImGuiWindow* w : context->Windows) {
            const ImRect& inner = w->InnerClipRect;
            const ImRect clip(inner.Min.x / scale, inner.Min.y / scale, inner.Max.x / scale, inner.Max.y / scale);
            if ((w->Flags & ImGuiWindowFlags_ChildWindow) && w->Active && clip.Contains(r.GetCenter()))
                r.ClipWith(clip);
        }
        return r;
    }

    // Accent vertices of the last frame, in every window, inside the area (layout units).
    bool accent_in(float x0, float y0, float x1, float y1) const {
        const ImDrawData* data = ImGui::GetDrawData();
        for (int i = 0; data && i < data->CmdListsCount; ++i)
            for (const ImDrawVert& v : data->CmdLists[i]->VtxBuffer)
                if (v.col == accent && v.pos.x >= x0 * scale && v.pos.x <= x1 * scale && v.pos.y >= y0 * scale &&
                    v.pos.y <= y1 * scale)
                    return true;
        return false;
    }

    // The frame: an accent outline whose four corners lie 1 to 6 units outside the
    // rectangle's (where nothing else of the screen is drawn in the accent colour).
    bool framed(const ImRect& r) const {
        return accent_in(r.Min.x - 6, r.Min.y - 6, r.Min.x - 1, r.Min.y - 1) &&
               accent_in(r.Max.x + 1, r.Min.y - 6, r.Max.x + 6, r.Min.y - 1) &&
               accent_in(r.Min.x - 6, r.Max.y + 1, r.Min.x - 1, r.Max.y + 6) &&
               accent_in(r.Max.x + 1, r.Max.y + 1, r.Max.x + 6, r.Max.y + 6);
    }
};

struct ControlKind {
    const char* kind;
    int page;
    FocusRequest start;  // where the focus is put first
    int start_page;      // for a sidebar entry
    std::vector<ImGuiKey> moves;
    ImVec2 top_left;     // where the control reached is (layout units)
};

constexpr ImGuiKey down = ImGuiKey_GamepadDpadDown, right = ImGuiKey_GamepadDpadRight;

class FocusFrame : public testing::TestWithParam<ControlKind> {};

TEST_P(FocusFrame, EveryKindOfControlShowsItUntilTheMouseMoves) {
    const ControlKind& c = GetParam();
    PadGui gui;
    gui.state.disc_image_path = "GAME.ISO";
    gui.start_on(c.page, c.start, c.start_page);
    for (ImGuiKey key : c.moves) gui.press(key);

    const ImRect control = gui.focused();
    EXPECT_NEAR(control.Min.x, c.top_left.x, 0.5f) << c.kind;
    EXPECT_NEAR(control.Min.y, c.top_left.y, 0.5f) << c.kind;
    const ImRect shown = gui.shown_focused();
    EXPECT_TRUE(gui.framed(shown)) << c.kind << " shows no focus frame";

    gui.hover(1179, 739);
    gui.hover(1170, 730);  // a move of the mouse hides the frame
    EXPECT_FALSE(gui.framed(shown)) << c.kind << " keeps its frame under the mouse";
}

INSTANTIATE_TEST_SUITE_P(
    Controls, FocusFrame,
    testing::Values(
        ControlKind{"sidebar entry", page_home, FocusRequest::page_entry, page_game, {}, {0, 266}},
        ControlKind{"music switch of the sidebar", page_home, FocusRequest::page_entry, page_about, {down}, {22, 624}},
        ControlKind{"list", page_video, FocusRequest::first_control, 0, {}, {483, 190}},
        ControlKind{"toggle", page_controls, FocusRequest::first_control, 0, {}, {483, 194}},
        ControlKind{"secondary button", page_game, FocusRequest::first_control, 0, {down}, {483, 330}},
        ControlKind{"slider", page_game, FocusRequest::first_control, 0, {down, down, right}, {823, 442}},
        ControlKind{"primary button", page_home, FocusRequest::play, 0, {}, {936, 675}},
        ControlKind{"CONTROLS tab", page_controls, FocusRequest::first_control, 0, {down, down}, {278, 280}},
        ControlKind{"Restore defaults", page_controls, FocusRequest::first_control, 0, {down, down, down}, {990, 328}},
        ControlKind{"key box", page_controls, FocusRequest::first_control, 0, {down, down, down, down}, {758, 440}},
        ControlKind{"clear button of a key box", page_controls, FocusRequest::first_control, 0,
                    {down, down, down, down, right}, {936, 449}},
        ControlKind{"ADVANCED button", page_advanced, FocusRequest::first_control, 0, {}, {278, 234}}));

TEST(PadNavigation, UpAndDownStayInTheSidebarOrThePageAndLeftAndRightCross) {
    PadGui gui;
    gui.start_on(page_video, FocusRequest::first_control);
    gui.press(down);  // "Window size", not the sidebar entry a little lower
    EXPECT_GE(gui.focused().Min.x, sidebar_width);
    gui.press(ImGuiKey_GamepadDpadLeft);
    EXPECT_LT(gui.focused().Max.x, sidebar_width + 1);
    gui.press(down);
    EXPECT_LT(gui.focused().Max.x, sidebar_width + 1);
    gui.press(right);
    EXPECT_GE(gui.focused().Min.x, sidebar_width);
}

TEST(PadNavigation, APageWithoutControlsGivesTheFocusToItsSidebarEntry) {
    PadGui gui;
    gui.start_on(page_about, FocusRequest::first_control);
    EXPECT_NEAR(gui.focused().Min.y, 128 + 46 * page_about, 0.5f);
    EXPECT_EQ(gui.state.focus_request, FocusRequest::none);
}

TEST(PadNavigation, WithoutPadOrKeysNothingIsFramed) {
    PadGui gui;
    for (int page = 0; page < page_count; ++page) {
        gui.state.current_page = page;
        gui.hover_nothing();
        gui.frame();
        EXPECT_FALSE(gui.framed(ImRect(936, 675, 1156, 727))) << page;
        EXPECT_FALSE(gui.framed(ImRect(0, 128 + 46 * page, 236, 174 + 46 * page))) << page;
    }
}

}  // namespace
