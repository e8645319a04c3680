/*
 * Implements the launcher's drawing helpers and controls on ImGui. set_widget_context stores the
 * state record and scale in file-level variables that every other function reads, so it must run
 * before any control each frame. scaled and to_screen turn layout units into pixels using that
 * scale and the current window's origin. Text helpers measure in pixels and convert widths back to
 * units. Each control draws an ImGui item, then its own graphics, sets settings_dirty on a change,
 * and calls take_focus_request or focus_frame right after the item, so a pending FocusRequest
 * moves the GUI's focus there and is cleared.
 */
#include "screens/widgets.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "imgui_internal.h"
#include "shell/fonts_style.hpp"
#include "shell/launcher_state.hpp"

namespace {

// The controls read these instead of taking the record and the scale in every call:
// the screen sets both once at the start of each frame.
LauncherState* current_state = nullptr;
float current_scale = 1.0f;
// Set through set_drawing_page; a first_control request matches only while this is true.
bool drawing_page = false;

// first_control matches any page control drawn while drawing_page is set, play matches only the
// play site, and page_entry also needs the matching page index; none matches nothing.
bool request_meant_for(const LauncherState& state, FocusSite site, int page) {
    switch (state.focus_request) {
    case FocusRequest::first_control: return site == FocusSite::page_control && drawing_page;
    case FocusRequest::play: return site == FocusSite::play;
    case FocusRequest::page_entry: return site == FocusSite::page_entry && page == state.focus_request_page;
    case FocusRequest::none: break;
    }
    return false;
}

// Byte length of the UTF-8 sequence that starts at p, never past end. A stray
// continuation or invalid lead byte counts as one byte so that drawing always advances.
int utf8_length(const char* p, const char* end) {
    const auto lead = static_cast<unsigned char>(*p);
    int n = 1;
    // Lead bytes 0xF0 to 0xF7 start 4-byte sequences; 0xE0 to 0xEF give 3, 0xC0 to 0xDF give 2,
    // and every other byte counts as 1.
    if (lead >= 0xF0 && lead < 0xF8) n = 4;
    else if (lead >= 0xE0) n = lead < 0xF0 ? 3 : 1;
    else if (lead >= 0xC0) n = 2;
    // Truncated at end: a 3-byte lead two bytes before the end returns 2.
    return static_cast<int>(std::min<std::ptrdiff_t>(n, end - p));
}

float glyph_width_px(ImFont* font, float size_px, const char* begin, const char* end) {
    // An unlimited width and a wrap of 0 measure the range as one unwrapped line.
    return font->CalcTextSizeA(size_px, FLT_MAX, 0.0f, begin, end).x;
}

}  // namespace

void set_widget_context(LauncherState& state, float ui_scale) {
    current_state = &state;
    // A non-positive, NaN or infinite scale falls back to 1, which keeps the divisions by
    // current_scale finite.
    current_scale = ui_scale > 0.0f && std::isfinite(ui_scale) ? ui_scale : 1.0f;
}

LauncherState& widget_state() {
    IM_ASSERT(current_state && "set_widget_context() must run before the controls");
    return *current_state;
}

float widget_scale() { return current_scale; }

void set_drawing_page(bool drawing) { drawing_page = drawing; }

void take_focus_request(FocusSite site, int page) {
    LauncherState& state = widget_state();
    const ImGuiID id = ImGui::GetItemID();
    // Returning early leaves the request pending, so a later item it is meant for can still take
    // it.
    if (id == 0 || !request_meant_for(state, site, page)) return;
    // Cleared before focusing, so one request moves the focus to one item only.
    state.focus_request = FocusRequest::none;
    ImGui::SetFocusID(id, ImGui::GetCurrentWindow());
    // Shown as if the focus had moved there by the pad, until the mouse moves.
    ImGuiContext& g = *ImGui::GetCurrentContext();
    g.NavDisableHighlight = false;
    g.NavDisableMouseHover = true;
    // Scrolls the window so that the newly focused item is in view.
    ImGui::ScrollToItem();
}

FocusableItem last_item() { return {ImGui::GetItemID(), ImGui::GetItemRectMin(), ImGui::GetItemRectMax()}; }

void focus_frame(const FocusableItem& item) { ImGui::RenderNavHighlight(ImRect(item.min, item.max), item.id); }

void focus_frame(FocusSite site, int page) {
    take_focus_request(site, page);
    focus_frame(last_item());
}

float scaled(float units) { return units * current_scale; }

ImVec2 to_screen(ImVec2 units) {
    const ImVec2 origin = ImGui::GetWindowPos();
    return ImVec2(origin.x + units.x * current_scale, origin.y + units.y * current_scale);
}

ImVec2 to_screen(float x, float y) { return to_screen(ImVec2(x, y)); }

ImFont* font_or_default(ImFont* font) { return font ? font : ImGui::GetFont(); }

float text_width(ImFont* font, float size, const char* text) {
    font = font_or_default(font);
    // Measured at the pixel size, then divided back to units: at scale 2, 14-unit text is measured
    // at 28 px and the width is halved.
    return glyph_width_px(font, scaled(size), text, text + std::strlen(text)) / current_scale;
}

float spaced_text_width(ImFont* font, float size, float gap, const char* text) {
    font = font_or_default(font);
    const float size_px = scaled(size);
    const char* end = text + std::strlen(text);
    float width_px = 0.0f;
    int letters = 0;
    for (const char* p = text; p < end;) {
        // Each letter is measured alone, so kerning between neighbouring letters is not included;
        // this matches how spaced_text advances.
        const int n = utf8_length(p, end);
        width_px += glyph_width_px(font, size_px, p, p + n);
        ++letters;
        p += n;
    }
    // Gaps sit only between letters: 5 letters with gap 1.2 add 4.8 units.
    if (letters > 1) width_px += scaled(gap) * static_cast<float>(letters - 1);
    return width_px / current_scale;
}

float spaced_text(ImFont* font, float size, ImVec2 point, ImU32 colour, float gap, const char* text) {
    font = font_or_default(font);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float size_px = scaled(size);
    const float gap_px = scaled(gap);
    const ImVec2 start = to_screen(point);
    float x = start.x;
    const char* end = text + std::strlen(text);
    for (const char* p = text; p < end;) {
        const int n = utf8_length(p, end);
        draw->AddText(font, size_px, ImVec2(x, start.y), colour, p, p + n);
        // Advances by the letter's own width plus the gap, the same sum spaced_text_width adds up.
        x += glyph_width_px(font, size_px, p, p + n) + gap_px;
        p += n;
    }
    // The last letter's gap is not part of the text.
    if (end > text) x -= gap_px;
    // Converted back to units from point.x, so a caller can place something right after the text.
    return point.x + (x - start.x) / current_scale;
}

void draw_text(ImFont* font, float size, ImVec2 point, ImU32 colour, const char* text) {
    ImGui::GetWindowDrawList()->AddText(font_or_default(font), scaled(size), to_screen(point), colour, text);
}

bool option_list(const char* id, int32_t& value, const char* const* labels, int count, float x, float y, float width) {
    if (count <= 0) return false;
    LauncherState& state = widget_state();
    ImGui::SetCursorPos(ImVec2(scaled(x), scaled(y)));
    ImGui::SetNextItemWidth(scaled(width));
    ImGui::PushFont(font_or_default(state.body_font));
    bool picked = false;
    // Only the preview is clamped, and value itself is unchanged: a value of 9 with 3 labels
    // previews labels[2].
    const int shown = std::clamp<int32_t>(value, 0, count - 1);
    const bool open = ImGui::BeginCombo(id, labels[shown], ImGuiComboFlags_HeightLarge);
    if (!open) take_focus_request();  // an open list's last item is its popup
    if (open) {
        for (int i = 0; i < count; ++i) {
            ImGui::PushID(i);
            // An item is shown as selected only when i equals value, so an out-of-range value
            // marks none.
            if (ImGui::Selectable(labels[i], i == value)) {
                value = i;
                picked = true;
            }
            // When the list opens, keyboard or pad navigation starts on the current item.
            if (i == value) ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::PopFont();
    // Also set when the already-current item is picked, because any Selectable click counts as a
    // pick.
    if (picked) state.settings_dirty = true;
    return picked;
}

bool size_list(const char* id, float x, float y, float width) {
    struct WindowSize { int32_t width, height; const char* label; };
    static constexpr WindowSize sizes[] = {
        {0, 0, "Monitor resolution"}, {1280, 720, "1280 x 720"},   {1600, 900, "1600 x 900"},
        {1920, 1080, "1920 x 1080"},  {2560, 1440, "2560 x 1440"}, {3840, 2160, "3840 x 2160"},
    };
    constexpr int count = static_cast<int>(std::size(sizes));
    static const char* const labels[count] = {sizes[0].label, sizes[1].label, sizes[2].label,
                                              sizes[3].label, sizes[4].label, sizes[5].label};
    Settings& settings = widget_state().settings;
    // Index 0 is the default, and the loop starts at 1, so any size not in the table, including 0
    // x 0, shows "Monitor resolution".
    int32_t index = 0;
    for (int i = 1; i < count; ++i)
        if (settings.width == sizes[i].width && settings.height == sizes[i].height) index = i;
    if (!option_list(id, index, labels, count, x, y, width)) return false;
    // Width and height are written together; picking "Monitor resolution" stores 0 and 0.
    settings.width = sizes[index].width;
    settings.height = sizes[index].height;
    return true;
}

bool toggle_switch(const char* id, bool& value, float x, float y) {
    ImGui::SetCursorPos(ImVec2(scaled(x), scaled(y)));
    const bool clicked = ImGui::InvisibleButton(id, ImVec2(scaled(44.0f), scaled(24.0f)));
    focus_frame();
    if (clicked) {
        value = !value;
        widget_state().settings_dirty = true;
    }
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    // Half the height serves as corner radius and knob centre offset: at scale 1, a 24 px switch
    // gives radius 12 and a 9 px knob.
    const float half = (max.y - min.y) * 0.5f;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(min, max, value ? rgba(0xc42024ff) : rgba(0x3a3230ff), half);
    if (ImGui::IsItemHovered()) draw->AddRect(min, max, rgba(0xffffff28), half, 0, scaled(1.0f));
    // The knob sits at the right end when on and at the left end when off.
    const float knob_x = value ? max.x - half : min.x + half;
    draw->AddCircleFilled(ImVec2(knob_x, min.y + half), half - scaled(3.0f), rgba(0xf0e8deff));
    return clicked;
}

bool launcher_button(const char* label, float x, float y, float width, float height, bool primary, bool enabled) {
    LauncherState& state = widget_state();
    ImGui::SetCursorPos(ImVec2(scaled(x), scaled(y)));
    ImGui::PushID(label);
    const bool clicked = ImGui::InvisibleButton("b", ImVec2(scaled(width), scaled(height)));
    // Both flags are forced false when disabled, so no hover or held colours show.
    const bool hovered = enabled && ImGui::IsItemHovered();
    const bool held = enabled && ImGui::IsItemActive();
    ImGui::PopID();
    // The primary button answers the play focus request; every other button answers page_control.
    focus_frame(primary ? FocusSite::play : FocusSite::page_control);

    const ImVec2 min = to_screen(x, y);
    const ImVec2 max = to_screen(x + width, y + height);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    if (!primary) {
        const ImU32 fill = held ? rgba(0x1b1716ff) : hovered ? rgba(0x26201eff) : rgba(0x181413ff);
        draw->AddRectFilled(min, max, fill);
        draw->AddRect(min, max, hovered ? rgba(0x6e5c56ff) : rgba(0x342a28ff), 0.0f, 0, scaled(1.0f));
        ImFont* font = state.body_font;
        const float w = text_width(font, body_font_size, label);
        // Centres the label horizontally by its measured width and vertically by the font size.
        draw_text(font, body_font_size, ImVec2(x + (width - w) * 0.5f, y + (height - body_font_size) * 0.5f),
                  enabled ? rgba(0xe8e0d4ff) : rgba(0x605650ff), label);
    } else {
        ImU32 top = rgba(0x463c3aff), bottom = rgba(0x322c2aff);
        if (enabled) {
            top = held ? rgba(0x780e12ff) : hovered ? rgba(0xe23032ff) : rgba(0xc42024ff);
            bottom = held ? rgba(0x780e12ff) : rgba(0x801014ff);
        }
        draw->AddRectFilledMultiColor(min, max, top, top, bottom, bottom);
        draw->AddRect(min, max, enabled ? rgba(0xf0786e78) : rgba(0x342a28ff), 0.0f, 0, scaled(1.0f));
        ImFont* font = state.button_font;
        const float w = spaced_text_width(font, button_font_size, 3.0f, label);
        const ImVec2 at(x + (width - w) * 0.5f, y + height * 0.5f - button_font_size * 0.62f);
        // The shadow is drawn first, offset by 1 and 2 units, so the main label covers all but its
        // edge.
        spaced_text(font, button_font_size, ImVec2(at.x + 1.0f, at.y + 2.0f), rgba(0x280000a0), 3.0f, label);
        spaced_text(font, button_font_size, at, enabled ? rgba(0xfff4e8ff) : rgba(0x968a80ff), 3.0f, label);
    }
    // A disabled button still consumes the click but reports false.
    return clicked && enabled;
}

void page_header(const char* title, const char* subtitle, float& y) {
    LauncherState& state = widget_state();
    spaced_text(state.title_font, title_font_size, ImVec2(content_left, y), rgba(0xe8e0d4ff), 1.0f, title);
    // The three steps advance y by 108 units in total: from page_top 34 the content starts at 142.
    y += 52.0f;
    draw_text(state.body_font, body_font_size, ImVec2(content_left, y), rgba(0x968a80ff), subtitle);
    y += 26.0f;
    ImGui::GetWindowDrawList()->AddRectFilled(to_screen(content_left, y), to_screen(content_left + 54.0f, y + 2.0f), rgba(0xc42024ff));
    y += 30.0f;
}

void section_header(const char* title, float& y) {
    LauncherState& state = widget_state();
    // The title's end x lets the red part of the underline run 14 units past the last letter.
    const float end_x = spaced_text(state.heading_font, heading_font_size, ImVec2(content_left, y), rgba(0xecc478ff), 1.2f, title);
    y += 30.0f;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddLine(to_screen(content_left, y), to_screen(content_right, y), rgba(0x342a28ff), scaled(1.0f));
    draw->AddLine(to_screen(content_left, y), to_screen(end_x + 14.0f, y), rgba(0xc42024ff), scaled(2.0f));
    y += 18.0f;
}

void game_logo(ImVec2 p, float size) {
    LauncherState& state = widget_state();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    if (state.logo_image) {
        // A broken ratio must not turn the logo into an endless or negative strip.
        const float aspect = state.logo_aspect > 0.01f && std::isfinite(state.logo_aspect) ? state.logo_aspect : 1.6f;
        // The width depends only on size, and the height follows from the aspect ratio.
        const float w = 3.5f * size;
        draw->AddImage(state.logo_image, to_screen(p), to_screen(p.x + w, p.y + w / aspect));
        return;
    }
    ImFont* font = state.logo_font;
    draw_text(font, 0.42f * size, ImVec2(p.x + 1.55f * size, p.y - 0.1f * size), rgba(0xc42024ff), "THE");
    const float name_y = p.y + 0.18f * size;
    // Drawing the shadow twice at the same offset layers its translucent black, so it is darker
    // than one pass.
    for (int i = 0; i < 2; ++i)
        draw_text(font, size, ImVec2(p.x + 2.0f, name_y + 3.0f), rgba(0x000000c8), "Vandrels");
    draw_text(font, size, ImVec2(p.x, name_y), rgba(0xcc1e22ff), "Vandrels");
}
