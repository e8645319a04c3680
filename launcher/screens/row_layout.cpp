/*
 * Implements the shared option-row helpers on top of the widgets. shown_choice maps a stored
 * setting to the list index to display, and choice_list turns a Choice table into option_list's
 * index-based combo, then writes the picked choice's value back. The label, help and paragraph
 * helpers place text at fixed columns relative to a row's y. All drawing reads fonts from
 * widget_state() and uses layout units, so set_widget_context must have run for the frame.
 */
#include "screens/row_layout.hpp"

#include <algorithm>

#include "shell/fonts_style.hpp"
#include "shell/launcher_state.hpp"

namespace {
// Size of the label array on choice_list's stack; a longer table shows only its first 16 entries.
constexpr int max_choices = 16;
}  // namespace

int shown_choice(int32_t value, const Choice* choices, int count, ShownRule rule) {
    if (count <= 0) return 0;
    // Index-stored enumerations: with count 3, a stored 7 shows index 2 and a stored -1 shows
    // index 0.
    if (rule.clamp_index) return std::clamp<int32_t>(value, 0, count - 1);
    for (int i = 0; i < count; ++i)
        if (choices[i].value == value) return i;
    // No value matched, so the fallback index is used, itself clamped: an unlisted frame rate of
    // 90 under listed_or(1) shows index 1, "60".
    return std::clamp(rule.fallback, 0, count - 1);
}

void row_label(const char* label, float y, float right_x) {
    ImFont* font = widget_state().body_font;
    // Right-aligns by subtracting the label's width in units from right_x, so labels of any length
    // end on the same column.
    draw_text(font, body_font_size, ImVec2(right_x - text_width(font, body_font_size, label), y + 6.0f), rgba(label_colour), label);
}

void help_text(const char* text, float x, float y, float wrap_width) {
    ImGui::GetWindowDrawList()->AddText(font_or_default(widget_state().help_font), scaled(help_font_size), to_screen(x, y),
                                        rgba(help_colour), text, nullptr, scaled(wrap_width));
}

void row_help(const char* text, float y) { help_text(text, row_help_x, y + 7.0f, row_help_wrap); }

void paragraph(const char* text, float y) {
    ImGui::GetWindowDrawList()->AddText(font_or_default(widget_state().body_font), scaled(body_font_size),
                                        to_screen(content_left, y - 2.0f), rgba(label_colour), text, nullptr,
                                        scaled(paragraph_wrap));
}

bool choice_list(const char* id, int32_t& field, const Choice* choices, int count, ShownRule rule, float x, float y,
                 float width) {
    count = std::min(count, max_choices);
    if (count <= 0) return false;
    const char* labels[max_choices];
    for (int i = 0; i < count; ++i) labels[i] = choices[i].label;
    // A list over the field itself gets the stored value: option_list clamps only the
    // preview, so an out-of-range value marks no item of the open list as selected.
    int32_t index = rule.clamp_index ? field : shown_choice(field, choices, count, rule);
    // option_list writes the picked index into index only on a pick; without one, field keeps its
    // stored value even when that value is unlisted.
    if (!option_list(id, index, labels, count, x, y, width)) return false;
    field = choices[index].value;
    return true;
}
