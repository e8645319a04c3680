// The screen under controller navigation, headless: the focus frame on every kind of
// control, and the focus moving between the controls of a page and the sidebar.
#include <gtest/gtest.h>

#include <cstdio>

#include "gui_harness.hpp"
#include "imgui_internal.h"
#include "screens/pages.hpp"

namespace {

struct PadGui : GuiHarness {
    PadGui() {
        ImGuiIO& io = ImGui::GetIO();
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
        io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
    }
    void press(ImGuiKey key) {
        ImGui::SetCurrentContext(context);
        ImGui::GetIO().AddKeyEvent(key, true);
        frame();
        ImGui::GetIO().AddKeyEvent(key, false);
        frame();
        frame();
    }
    ImRect focused_rect() const {
        ImGuiContext& g = *context;
        ImGuiWindow* w = g.NavWindow;
        if (!w || !g.NavId) return ImRect();
        ImRect r = ImGui::WindowRectRelToAbs(w, w->NavRectRel[0]);
        return ImRect(r.Min.x / scale, r.Min.y / scale, r.Max.x / scale, r.Max.y / scale);
    }
};

TEST(PadExperiment, Walk) {
    PadGui gui;
    gui.state.current_page = page_controls;
    gui.state.focus_request = FocusRequest::first_control;
    gui.frame();
    gui.frame();
    for (int i = 0; i < 6; ++i) {
        const ImRect r = gui.focused_rect();
        std::printf("focus %.0f,%.0f - %.0f,%.0f nav window %s\n", r.Min.x, r.Min.y, r.Max.x, r.Max.y,
                    gui.context->NavWindow ? gui.context->NavWindow->Name : "-");
        gui.press(ImGuiKey_GamepadDpadDown);
    }
}
}  // namespace
