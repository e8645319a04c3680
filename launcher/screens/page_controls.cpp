// CONTROLS: the general control options, then two tabs over one scrolling region: the
// keyboard and mouse bindings, or the controller's layout.
#include "screens/binding_list.hpp"
#include "screens/pages.hpp"
#include "screens/row_layout.hpp"
#include "shell/launcher_state.hpp"

namespace {

constexpr float second_row = 40.0f;
constexpr float keyboard_help_x = 543.0f, keyboard_help_wrap = 300.0f;
constexpr float vibration_label_right = 798.0f, vibration_toggle_x = 823.0f;

constexpr float tabs_below_rows = 90.0f;
constexpr float tab_height = 40.0f;
constexpr float tab_title_size = 17.0f, tab_title_gap = 1.0f;
constexpr float tab_padding = 18.0f;  // on each side of the title
constexpr float tab_spacing = 8.0f;
constexpr float tab_title_drop = 8.0f;
constexpr float tab_bar_top = 38.0f, tab_rule_y = 41.0f;

constexpr float region_below_tabs = 54.0f;
constexpr float region_width = 870.0f;
constexpr float region_foot_margin = 6.0f;

constexpr int tab_keyboard = 0, tab_controller = 1;
constexpr const char* tab_titles[] = {"KEYBOARD AND MOUSE", "CONTROLLER"};

void draw_general_section(Settings& settings, float& y) {
    section_header("GENERAL", y);
    row_label("Keyboard and mouse", y);
    toggle_switch("##kb", settings.keyboard_controls, row_control_x, y + row_toggle_drop);
    help_text("Plays as controller 1.", keyboard_help_x, y + 7.0f, keyboard_help_wrap);
    row_label("Vibration", y, vibration_label_right);
    toggle_switch("##vib", settings.vibration, vibration_toggle_x, y + row_toggle_drop);
    row_label("Invert camera Y", y + second_row);
    toggle_switch("##inv", settings.invert_camera_y, row_control_x, y + second_row + row_toggle_drop);
}

void draw_tabs(LauncherState& state, float top) {
    float x[2], width[2];
    bool hovered[2];
    float next_x = content_left;
    // Both tabs take their clicks before either is drawn, so a switch shows at once.
    for (int i = 0; i < 2; ++i) {
        x[i] = next_x;
        width[i] = spaced_text_width(state.heading_font, tab_title_size, tab_title_gap, tab_titles[i]) + 2 * tab_padding;
        ImGui::SetCursorPos(ImVec2(scaled(x[i]), scaled(top)));
        ImGui::PushID(i);
        if (ImGui::InvisibleButton("tab", ImVec2(scaled(width[i]), scaled(tab_height)))) state.controls_tab = i;
        hovered[i] = ImGui::IsItemHovered();
        ImGui::PopID();
        focus_frame();
        next_x = x[i] + width[i] + tab_spacing;
    }
    ImDrawList* draw = ImGui::GetWindowDrawList();
    for (int i = 0; i < 2; ++i) {
        const bool current = state.controls_tab == i;
        const uint32_t colour = current ? 0xecc478ffu : hovered[i] ? 0xe8e0d4ffu : 0x968a80ffu;
        spaced_text(state.heading_font, tab_title_size, ImVec2(x[i] + tab_padding, top + tab_title_drop), rgba(colour),
                    tab_title_gap, tab_titles[i]);
        if (current)
            draw->AddRectFilled(to_screen(x[i], top + tab_bar_top), to_screen(x[i] + width[i], top + tab_rule_y),
                                rgba(0xc42024ffu));
    }
    draw->AddLine(to_screen(content_left, top + tab_rule_y), to_screen(content_right, top + tab_rule_y),
                  rgba(0x342a28ffu), scaled(1.0f));
}

// Both tabs share the one region, whose scroll the GUI would clamp to the shorter
// legend; each tab's scroll is therefore kept here and put back when its tab returns.
void draw_region(LauncherState& state, float top) {
    const int tab = state.controls_tab == tab_controller ? tab_controller : tab_keyboard;
    const ImVec2 size(scaled(region_width), scaled(footer_top - top - region_foot_margin));
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID shown_tab_id = ImGui::GetID("##binds tab");
    const ImGuiID scroll_id = ImGui::GetID(tab == tab_keyboard ? "##binds list scroll" : "##binds legend scroll");
    if (storage->GetInt(shown_tab_id, tab_keyboard) != tab) {
        const float scroll = storage->GetFloat(scroll_id, 0.0f);
        // The content measured so far is the other tab's: make room for the kept scroll
        // for this one frame, after which the region measures its own content again.
        ImGui::SetNextWindowContentSize(ImVec2(0.0f, scroll + size.y));
        ImGui::SetNextWindowScroll(ImVec2(0.0f, scroll));
        storage->SetInt(shown_tab_id, tab);
    }

    ImGui::SetCursorPos(ImVec2(scaled(content_left), scaled(top)));
    // Flattened: the pad and the arrow keys move between the tabs and the key boxes as
    // between any two controls, without entering the region first.
    if (ImGui::BeginChild("##binds", size, ImGuiChildFlags_None, ImGuiWindowFlags_NavFlattened)) {
        if (state.pad_scroll != 0.0f)
            ImGui::SetScrollY(ImGui::GetScrollY() + scaled(state.pad_scroll) * ImGui::GetIO().DeltaTime);
        if (tab == tab_keyboard) draw_binding_list(state);
        else draw_controller_legend(state);
        storage->SetFloat(scroll_id, ImGui::GetScrollY());
    }
    ImGui::EndChild();
}

}  // namespace

void draw_controls_page(LauncherState& state) {
    float y = page_top;
    page_header("CONTROLS", "Keyboard, mouse and controller all work together; whichever you use answers.", y);
    draw_general_section(state.settings, y);
    const float tabs_top = y + tabs_below_rows;
    draw_tabs(state, tabs_top);
    draw_region(state, tabs_top + region_below_tabs);
}
