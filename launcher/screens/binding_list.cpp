/*
 * Draws the key-binding screen and the controller legend with ImGui inside a scrolling region.
 * Each binding action gets a label and two key boxes, primary and alternative, grouped under
 * headings, beside a button that restores the defaults. Positions are in unscaled launcher units:
 * passed through scaled() for item placement and through at() for drawing. Every button is an
 * invisible item placed with the cursor, and its look is drawn on the window draw list afterwards
 * from its hover state. A click on a box only records the slot and column being captured in
 * LauncherState.
 */
#include "screens/binding_list.hpp"

#include <string>

#include "screens/widgets.hpp"
#include "shell/fonts_style.hpp"
#include "shell/launcher_state.hpp"

namespace {

constexpr float column_head_size = 12.5f;
constexpr float group_heading_size = 16.0f;
constexpr float small_size = 14.0f;  // "Restore defaults" and the clear buttons

constexpr uint32_t text_colour = 0xe8e0d4ffu;
constexpr uint32_t hint_colour = 0x968a80ffu;
constexpr uint32_t dim_colour = 0x605650ffu;
constexpr uint32_t gold_colour = 0xecc478ffu;
constexpr uint32_t red_text_colour = 0xe23032ffu;
constexpr uint32_t outline_colour = 0x342a28ffu;
constexpr uint32_t hover_fill = 0x26201effu;

// restore_y is negative, so the button starts 6 units above the region's top, level with the hint
// line drawn at y 4.
constexpr float restore_x = 712.0f, restore_y = -6.0f, restore_width = 150.0f, restore_height = 34.0f;
constexpr float primary_head_x = 330.0f, alternative_head_x = 540.0f, column_head_y = 46.0f;
constexpr float first_row_y = 68.0f;
constexpr float group_heading_step = 38.0f;
constexpr float binding_row_step = 44.0f;
constexpr float label_x = 28.0f;
// Left edges of the two key boxes, indexed by column: 0 is the primary binding, 1 the alternative;
// each column head sits inside its box (330 is 70 past 260, 540 is 60 past 480).
constexpr float box_x[2] = {260.0f, 480.0f};
constexpr float box_width = 200.0f, box_height = 36.0f;
constexpr float clear_size = 18.0f;
constexpr float cap_pad_x = 8.0f, cap_pad_y = 3.0f, cap_rounding = 4.0f;

constexpr float legend_top = 40.0f, legend_step = 36.0f, legend_band_height = 34.0f, legend_band_width = 560.0f;
constexpr float legend_meaning_x = 260.0f;

// The region scrolls, so its points are taken from its scrolled top-left corner; the
// widgets' to_screen() is for the unscrolled launcher window.
ImVec2 at(float x, float y) {
    // For example, with the region scrolled down 100 pixels, a point laid out at y 500 is drawn
    // 100 pixels higher.
    const ImVec2 p = to_screen(x, y);
    return ImVec2(p.x - ImGui::GetScrollX(), p.y - ImGui::GetScrollY());
}

// The cursor, unlike the draw list, is already relative to the scrolled window, so only scaling is
// needed here.
void put_cursor(float x, float y) { ImGui::SetCursorPos(ImVec2(scaled(x), scaled(y))); }

void text(ImFont* font, float size, float x, float y, uint32_t colour, const char* s) {
    ImGui::GetWindowDrawList()->AddText(font_or_default(font), scaled(size), at(x, y), rgba(colour), s);
}

// Whatever space the drawing took, the region only scrolls as far as its items reach.
void reserve_to(float y) {
    put_cursor(0.0f, y);
    ImGui::Dummy(ImVec2(scaled(10.0f), scaled(10.0f)));
}

void draw_restore_defaults(LauncherState& state) {
    ImGui::PushID("defaults");
    put_cursor(restore_x, restore_y);
    const bool clicked = ImGui::InvisibleButton("d", ImVec2(scaled(restore_width), scaled(restore_height)));
    const bool hovered = ImGui::IsItemHovered();
    focus_frame();
    ImGui::PopID();
    // A capture under way goes on: the list only changes the codes under it.
    if (clicked) {
        state.settings.key_bindings = default_key_bindings();
        state.settings_dirty = true;
    }
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 min = at(restore_x, restore_y);
    const ImVec2 max = at(restore_x + restore_width, restore_y + restore_height);
    draw->AddRectFilled(min, max, rgba(hovered ? hover_fill : 0x181413ffu));
    draw->AddRect(min, max, rgba(outline_colour), 0.0f, 0, scaled(1.0f));
    const char* label = "Restore defaults";
    const float w = text_width(state.body_font, small_size, label);
    // Centring example: a label 110 units wide gives x 712 + (150 - 110) / 2 = 732, and y is -6 +
    // (34 - 14) / 2 = 4.
    text(state.body_font, small_size, restore_x + (restore_width - w) * 0.5f,
         restore_y + (restore_height - small_size) * 0.5f, text_colour, label);
}

// One key box of an action: a click starts its capture, its "x" clears it.
void draw_key_box(LauncherState& state, int action, int column, float y) {
    const float x = box_x[column];
    // A reference into the settings, so the clear button below writes the binding directly.
    uint16_t& code = state.settings.key_bindings[action][column];
    const bool captured = state.capture_slot == action && state.capture_column == column;

    // 2 * action + column gives each box its own ID scope (action 3, column 1 is 7), so the same
    // "k" and "x" names stay distinct across rows.
    ImGui::PushID(2 * action + column);
    put_cursor(x, y);
    // The clear button sits inside the box and must take the pointer from it.
    ImGui::SetNextItemAllowOverlap();
    if (ImGui::InvisibleButton("k", ImVec2(scaled(box_width), scaled(box_height)))) {
        state.capture_slot = action;
        state.capture_column = column;
        state.captured_key = 0;
    }
    const bool box_hovered = ImGui::IsItemHovered();
    take_focus_request();
    const FocusableItem box = last_item();
    // The 18-unit clear button sits 22 units in from the box's right edge and 9 down, which
    // centres it in the 36-unit height: (36 - 18) / 2 = 9.
    const float clear_x = x + box_width - 22.0f, clear_y = y + 9.0f;
    put_cursor(clear_x, clear_y);
    if (ImGui::InvisibleButton("x", ImVec2(scaled(clear_size), scaled(clear_size)))) {
        code = 0;
        state.settings_dirty = true;
    }
    const bool clear_hovered = ImGui::IsItemHovered();
    take_focus_request();
    const FocusableItem clear = last_item();
    ImGui::PopID();

    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 min = at(x, y), max = at(x + box_width, y + box_height);
    const uint32_t fill = captured ? 0x3c1618ffu : box_hovered ? hover_fill : 0x1b1716ffu;
    draw->AddRectFilled(min, max, rgba(fill));
    draw->AddRect(min, max, rgba(captured ? 0xc42024ffu : outline_colour), 0.0f, 0, scaled(1.0f));

    std::string shown;
    uint32_t colour = text_colour;
    if (captured) {
        shown = "Press a key...";
        colour = red_text_colour;
    } else if (code == 0) {
        shown = "-";
        colour = dim_colour;
    } else {
        shown = state.key_name ? state.key_name(code) : "?";
    }
    const float w = text_width(state.body_font, body_font_size, shown.c_str());
    const float tx = x + (box_width - w) * 0.5f, ty = y + (box_height - body_font_size) * 0.5f;
    // The key-cap backing is drawn only behind a real key name, not behind "-" or the capture
    // prompt.
    if (!captured && code != 0)
        draw->AddRectFilled(at(tx - cap_pad_x, ty - cap_pad_y), at(tx + w + cap_pad_x, ty + body_font_size + cap_pad_y),
                            rgba(0x342e2cffu), scaled(cap_rounding));
    text(state.body_font, body_font_size, tx, ty, colour, shown.c_str());
    text(state.body_font, small_size, x + box_width - 17.0f, y + 8.0f, clear_hovered ? red_text_colour : dim_colour, "x");
    // The clear button's frame lies inside the box: both go over the box's drawing.
    focus_frame(box);
    focus_frame(clear);
}

}  // namespace

// Row trace: y starts at 68; a first group heading is drawn at 76 and moves y to 106, where the
// row label sits at 115 and both boxes span 106 to 142; the next row starts at 150.
void draw_binding_list(LauncherState& state) {
    text(state.help_font, help_font_size, 0.0f, 4.0f, hint_colour,
         "Click a key, then press the new key or mouse button. Esc cancels; x clears.");
    draw_restore_defaults(state);
    text(state.help_font, column_head_size, primary_head_x, column_head_y, dim_colour, "PRIMARY");
    text(state.help_font, column_head_size, alternative_head_x, column_head_y, dim_colour, "ALTERNATIVE");

    float y = first_row_y;
    int group = -1;
    for (int action = 0; action < binding_action_count; ++action) {
        const BindingAction& row = binding_actions[action];
        // A heading is drawn whenever the group number changes from the previous row, so each
        // group's actions must be consecutive in binding_actions for its heading to appear once.
        if (row.group != group) {
            group = row.group;
            text(state.heading_font, group_heading_size, 0.0f, y + 8.0f, gold_colour, binding_group_headings[group]);
            y += group_heading_step;
        }
        text(state.body_font, body_font_size, label_x, y + 9.0f, text_colour, row.label);
        draw_key_box(state, action, 0, y);
        draw_key_box(state, action, 1, y);
        y += binding_row_step;
    }
    reserve_to(y);
}

void draw_controller_legend(LauncherState& state) {
    struct LegendRow { const char* control; const char* meaning; };
    static constexpr LegendRow rows[] = {
        {"Left stick", "Move"},
        {"Right stick", "Camera"},
        {"A", "Jump, interact"},
        {"X", "Punch"},
        {"Y", "Kick"},
        {"B", "Grab"},
        {"Left + right trigger", "Rage"},
        {"Right trigger", "Block"},
        {"Black / White", "Items, taunt"},
        {"D-pad", "Map, crew orders"},
        {"Start", "Pause"},
        {"Back", "Objectives"},
    };
    text(state.help_font, help_font_size, 0.0f, 4.0f, hint_colour,
         "Any XInput, PlayStation or Switch controller. The game's own layout, as on the Xbox:");
    ImDrawList* draw = ImGui::GetWindowDrawList();
    float y = legend_top;
    for (const LegendRow& row : rows) {
        // Shading alternates because y steps by 36 from 40: 40 / 36 gives band 1 (odd), 76 gives
        // 2, 112 gives 3; the 34-unit bands leave a 2-unit gap between them.
        const bool odd = static_cast<int>(y / legend_step) % 2 == 1;
        draw->AddRectFilled(at(0.0f, y), at(legend_band_width, y + legend_band_height),
                            rgba(odd ? 0x181413ffu : 0x100d0dffu));
        text(state.body_font, body_font_size, 16.0f, y + 8.0f, text_colour, row.control);
        text(state.body_font, body_font_size, legend_meaning_x, y + 8.0f, hint_colour, row.meaning);
        y += legend_step;
    }
    // The rows reach below the region's foot: without an item there it would not scroll
    // to the last of them.
    reserve_to(y);
}
