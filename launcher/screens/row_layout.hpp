// The one row layout shared by the option pages (VIDEO, CONTROLS, GAME, ADVANCED, ABOUT):
// page and section headers advance a running y; a row hangs its label, control and
// help text off that y; paragraphs hang off it too. Positions are layout units.
#pragma once

#include <cstdint>

#include "screens/widgets.hpp"

// Columns of the option rows (the content's edges are with the headers, in widgets.hpp).
constexpr float row_label_right = 468.0f;
constexpr float row_control_x = 483.0f;
constexpr float row_help_x = 761.0f;
constexpr float row_help_wrap = 379.0f;
constexpr float paragraph_wrap = 862.0f;
constexpr float row_list_width = 260.0f;  // a choice list in the control column
constexpr float row_toggle_drop = 4.0f;   // a toggle's top below its row's y

// Label, value and help colours of every page.
constexpr uint32_t label_colour = 0x968a80ffu;
constexpr uint32_t value_colour = 0xe8e0d4ffu;
constexpr uint32_t help_colour = 0x605650ffu;

// One entry of a choice list: what the player reads and what the field receives.
struct Choice {
    const char* label;
    int32_t value;
};

// How a stored value that is not one of the listed values is shown. Enumerations are
// stored as their index and clamp to the list; everything else shows the choice whose
// value matches, or a fixed fallback choice. Showing never changes the stored value.
struct ShownRule {
    bool clamp_index;
    int fallback;
};
constexpr ShownRule clamp_to_list{true, 0};
constexpr ShownRule listed_or(int fallback_index) { return ShownRule{false, fallback_index}; }

// Index of the choice shown for a stored value.
int shown_choice(int32_t value, const Choice* choices, int count, ShownRule rule);

// A label right-aligned to right_x with its top at y + 6, in the body font.
void row_label(const char* label, float y, float right_x = row_label_right);
// Wrapped help text in the help font, its top-left at (x, y).
void help_text(const char* text, float x, float y, float wrap_width);
// The help text of a row at y in the help column.
void row_help(const char* text, float y);
// A paragraph of body text across the content, its top 2 units above y.
void paragraph(const char* text, float y);

// A combo box over a table of label -> value; a pick writes the choice's value to the
// field, sets settings_dirty and returns true (also when the current choice is picked).
bool choice_list(const char* id, int32_t& field, const Choice* choices, int count, ShownRule rule, float x,
                 float y, float width);
template <int N>
bool choice_list(const char* id, int32_t& field, const Choice (&choices)[N], ShownRule rule, float x, float y,
                 float width) {
    return choice_list(id, field, choices, N, rule, x, y, width);
}
