/*
 * Draws the launcher's left sidebar each frame: background and divider, the game logo, one
 * navigation entry per page, a controller legend only when the pad was last used, the music
 * toggle, a badge and a version line. A click on a navigation entry writes state.current_page, and
 * the music toggle flips settings.music and sets settings_dirty. Everything is placed in layout
 * units through to_screen and scaled, so set_widget_context must have run first. Focus frames of
 * the entries are drawn after all entries.
 */
#include <cstdio>
#include <string>

#include "screens/pages.hpp"
#include "screens/widgets.hpp"
#include "shell/fonts_style.hpp"
#include "shell/launcher_state.hpp"

namespace {

constexpr float nav_top = 128.0f;
// Entry j spans nav_top + j * nav_height downward; for example, entry 2 covers 220 to 266.
constexpr float nav_height = 46.0f;

// Indexed by page number and sized by page_count, so more labels than pages fails to compile.
constexpr const char* nav_labels[page_count] = {"HOME", "VIDEO", "CONTROLS", "GAME", "ADVANCED", "ABOUT"};

void draw_navigation(LauncherState& state) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Each entry's id and rectangle are kept so their focus frames can be drawn after every fill.
    FocusableItem entries[page_count];
    for (int j = 0; j < page_count; ++j) {
        const float top = nav_top + nav_height * static_cast<float>(j);
        ImGui::SetCursorPos(ImVec2(scaled(0.0f), scaled(top)));
        // Gives each invisible "nav" button its own ID, although they all share one label.
        ImGui::PushID(j);
        if (ImGui::InvisibleButton("nav", ImVec2(scaled(sidebar_width), scaled(nav_height)))) state.current_page = j;
        const bool hovered = ImGui::IsItemHovered();
        ImGui::PopID();
        // With page j, only a page_entry request whose focus_request_page equals j is taken here.
        take_focus_request(FocusSite::page_entry, j);
        entries[j] = last_item();

        const bool current = state.current_page == j;
        const ImVec2 min = to_screen(0.0f, top);
        const ImVec2 max = to_screen(sidebar_width, top + nav_height);
        if (current) {
            draw->AddRectFilled(min, max, rgba(0x1e1817ff));
            // The current entry gets a 4-unit accent strip along its left edge, over its fill.
            draw->AddRectFilled(min, to_screen(4.0f, top + nav_height), rgba(0xc42024ff));
        } else if (hovered) {
            draw->AddRectFilled(min, max, rgba(0x161211ff));
        }
        // Colour priority is current, then hovered, then idle.
        const ImU32 colour = current ? rgba(0xf4ece2ff) : hovered ? rgba(0xe8e0d4ff) : rgba(0xc8beb2ff);
        spaced_text(state.heading_font, heading_font_size, ImVec2(30.0f, top + 11.0f), colour, 1.2f, nav_labels[j]);
    }
    // Over the entries' fills, which reach into each other's frames.
    for (const FocusableItem& entry : entries) focus_frame(entry);
}

void draw_music_toggle(LauncherState& state) {
    ImGui::SetCursorPos(ImVec2(scaled(22.0f), scaled(624.0f)));
    if (ImGui::InvisibleButton("music", ImVec2(scaled(150.0f), scaled(22.0f)))) {
        state.settings.music = !state.settings.music;
        state.settings_dirty = true;
    }
    // Called straight after the invisible button so that the frame and any focus request apply to
    // this item.
    focus_frame();
    const ImU32 colour = ImGui::IsItemHovered() ? rgba(0xe8e0d4ff) : rgba(0x968a80ff);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddCircleFilled(to_screen(27.0f, 640.0f), scaled(3.2f), colour);
    draw->AddLine(to_screen(30.0f, 640.0f), to_screen(30.0f, 628.0f), colour, scaled(1.4f));
    draw->AddLine(to_screen(30.0f, 628.0f), to_screen(34.0f, 633.0f), colour, scaled(1.4f));
    char text[32];
    // snprintf is bounded by the 32-byte buffer, which "Music: off" fits easily.
    std::snprintf(text, sizeof text, "Music: %s", state.settings.music ? "on" : "off");
    draw_text(state.body_font, 14.0f, ImVec2(42.0f, 626.0f), colour, text);
}

// The controller's buttons, in the free space between the last navigation entry and the
// divider, drawn as the key caps of the CONTROLS page.
void draw_pad_legend(LauncherState& state) {
    // A row shows up to two key caps; a nullptr second cap ends the row after one.
    struct Row { const char* caps[2]; const char* meaning; };
    static constexpr Row rows[] = {
        {{"D-pad", nullptr}, "Move"},  {{"A", nullptr}, "Select"},   {{"B", nullptr}, "Back"},
        {{"LB", "RB"}, "Page"},        {{"Y", nullptr}, "Save"},     {{"Start", nullptr}, "Play"},
    };
    constexpr float size = 13.5f, first_y = 430.0f, step = 28.0f, cap_x = 30.0f, meaning_x = 112.0f;
    constexpr float cap_pad_x = 6.0f, cap_pad_y = 3.0f, cap_gap = 6.0f, cap_rounding = 4.0f;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    float y = first_y;
    for (const Row& row : rows) {
        float x = cap_x;
        for (const char* cap : row.caps) {
            // Stops at the first missing cap, so single-cap rows draw one box.
            if (!cap) break;
            const float w = text_width(state.help_font, size, cap);
            draw->AddRectFilled(to_screen(x, y), to_screen(x + w + 2 * cap_pad_x, y + size + 2 * cap_pad_y),
                                rgba(0x342e2cff), scaled(cap_rounding));
            draw_text(state.help_font, size, ImVec2(x + cap_pad_x, y + cap_pad_y), rgba(0xe8e0d4ff), cap);
            // Each cap advances by its text width, padding on both sides and the gap: after a cap
            // of width w, the next starts at 30 + w + 18.
            x += w + 2 * cap_pad_x + cap_gap;
        }
        draw_text(state.help_font, size, ImVec2(meaning_x, y + cap_pad_y), rgba(0x968a80ff), row.meaning);
        // Six rows at 28-unit steps start at 430, 430 to 570, which stay above the divider line at
        // 612.
        y += step;
    }
}

void draw_badge(LauncherState& state) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(to_screen(22.0f, 664.0f), to_screen(114.0f, 686.0f), rgba(0x781014ff));
    spaced_text(state.heading_font, 12.0f, ImVec2(31.0f, 667.0f), rgba(0xffe6dcff), 0.8f, "XBOX > PC");
    draw->AddRectFilled(to_screen(114.0f, 664.0f), to_screen(186.0f, 686.0f), rgba(0x282220ff));
    spaced_text(state.heading_font, 12.0f, ImVec2(124.0f, 667.0f), rgba(0xe8e0d4ff), 0.8f, "RECOMP");
}

}  // namespace

void draw_sidebar(LauncherState& state) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(to_screen(0.0f, 0.0f), to_screen(sidebar_width, layout_height), rgba(0x0b0909ff));
    draw->AddLine(to_screen(sidebar_width, 0.0f), to_screen(sidebar_width, layout_height), rgba(0x342a28ff), scaled(1.0f));

    game_logo(ImVec2(28.0f, 18.0f), 48.0f);
    draw_navigation(state);
    // The legend appears only while the pad is the last input used.
    if (state.pad_last_used) draw_pad_legend(state);
    draw->AddLine(to_screen(22.0f, 612.0f), to_screen(214.0f, 612.0f), rgba(0x342a28ff), scaled(1.0f));
    draw_music_toggle(state);
    draw_badge(state);
    // Builds a temporary string because draw_text needs one contiguous C string.
    const std::string version = state.version_label + " - native recompilation";
    draw_text(state.help_font, 12.5f, ImVec2(24.0f, 698.0f), rgba(0x605650ff), version.c_str());
}
