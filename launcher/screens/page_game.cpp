// GAME: the language, the player's disc image and the launcher's own options.
#include <cmath>

#include "screens/pages.hpp"
#include "screens/row_layout.hpp"
#include "shell/fonts_style.hpp"
#include "shell/launcher_state.hpp"

namespace {

constexpr float language_to_game = 54.0f;  // from the language row to the YOUR GAME header
constexpr float image_name_drop = 6.0f;
constexpr float choose_button_drop = 38.0f;
constexpr float copy_progress_x = 699.0f;  // the copy's progress, on the image row
constexpr float choose_button_width = 200.0f;
constexpr float choose_button_height = 36.0f;
constexpr float choose_help_x = 699.0f;
constexpr float choose_help_drop = 45.0f;
constexpr float choose_help_wrap = 441.0f;
constexpr float button_to_launcher = 62.0f;  // from the button's top to the LAUNCHER header
constexpr float volume_label_right = 798.0f;
constexpr float volume_slider_x = 823.0f;
constexpr float volume_slider_drop = 2.0f;
constexpr float volume_slider_width = 180.0f;
constexpr float launcher_row_step = 42.0f;
constexpr float toggle_help_x = 543.0f;
constexpr float toggle_help_drop = 3.0f;  // below the toggle's top
constexpr float anim_help_wrap = 400.0f;
constexpr uint32_t missing_colour = 0xe23032ffu;  // no image, or what is wrong with it
constexpr const char* verdict_separator = " \xe2\x80\x94 ";  // an em dash between name and verdict
constexpr float verdict_gap = 12.0f;  // between a cut-off verdict and the copy's progress

constexpr Choice language_choices[] = {
    {"English", 1}, {"French", 4}, {"German", 3}, {"Spanish", 5}, {"Italian", 6},
};

void draw_language_section(Settings& settings, float& y) {
    section_header("LANGUAGE", y);
    row_label("Language", y);
    choice_list("##lang", settings.language, language_choices, listed_or(0), row_control_x, y, row_list_width);
    row_help("English is the standard. Others play where your disc has them.", y);
}

void draw_game_section(LauncherState& state, float& y) {
    section_header("YOUR GAME", y);
    row_label("Disc image", y);
    const bool missing = state.disc_image_path.empty();
    const ImVec2 name_at(row_control_x, y + image_name_drop);
    draw_text(state.body_font, body_font_size, name_at, rgba(missing ? missing_colour : value_colour),
              missing ? "Not found" : state.disc_image_path.c_str());
    const bool copying = !state.disc_image_progress.empty();
    if (!missing && !state.disc_image_verdict.empty()) {
        // Kept to the row: a long file name cuts the verdict off rather than run out of the
        // window or under the copy's progress.
        const std::string verdict = verdict_separator + state.disc_image_verdict;
        const float verdict_x = name_at.x + text_width(state.body_font, body_font_size, state.disc_image_path.c_str());
        const float right = copying ? copy_progress_x - verdict_gap : content_right;
        ImGui::GetWindowDrawList()->PushClipRect(to_screen(row_control_x, name_at.y),
                                                 to_screen(right, name_at.y + choose_button_drop - image_name_drop));
        draw_text(state.body_font, body_font_size, ImVec2(verdict_x, name_at.y), rgba(missing_colour), verdict.c_str());
        ImGui::GetWindowDrawList()->PopClipRect();
    }
    if (copying)
        draw_text(state.body_font, body_font_size, ImVec2(copy_progress_x, name_at.y), rgba(value_colour),
                  state.disc_image_progress.c_str());
    y += choose_button_drop;
    if (launcher_button("Choose the ISO...", row_control_x, y, choose_button_width, choose_button_height, false, true))
        state.choose_image_requested = true;
    help_text("The Vandrels (USA) for the original Xbox. It is linked, not copied, when it is on the same drive.",
              choose_help_x, y + choose_help_drop - choose_button_drop, choose_help_wrap);
}

void draw_launcher_section(LauncherState& state, float& y) {
    Settings& settings = state.settings;
    section_header("LAUNCHER", y);
    row_label("Title music", y);
    toggle_switch("##music", settings.music, row_control_x, y + row_toggle_drop);
    row_label("Volume", y, volume_label_right);
    int percent = shown_volume_percent(settings.music_volume);
    ImGui::SetCursorPos(ImVec2(scaled(volume_slider_x), scaled(y + volume_slider_drop)));
    ImGui::SetNextItemWidth(scaled(volume_slider_width));
    ImGui::PushFont(font_or_default(state.body_font));
    if (ImGui::SliderInt("##vol", &percent, 0, 100, "%d%%", ImGuiSliderFlags_NoInput)) {
        settings.music_volume = float(percent) / 100.0f;
        state.settings_dirty = true;
    }
    take_focus_request();
    ImGui::PopFont();
    y += launcher_row_step;
    row_label("Animated background", y);
    toggle_switch("##anim", settings.animated_background, row_control_x, y + row_toggle_drop);
    help_text("The title screen's Zuvadu Duvod behind the menus.", toggle_help_x, y + row_toggle_drop + toggle_help_drop,
              anim_help_wrap);
}

}  // namespace

int shown_volume_percent(float music_volume) {
    // Worked in double and clamped before the conversion: a volume from the file may be
    // huge, negative or not a number, and converting such a float to int is undefined.
    const double percent = double(music_volume) * 100.0 + 0.5;
    if (!(percent >= 0.0)) return 0;  // also NaN
    if (percent >= 100.0) return 100;
    return int(percent);
}

void draw_game_page(LauncherState& state) {
    float y = page_top;
    page_header("GAME", "Your copy of the game, its language and the launcher itself.", y);
    draw_language_section(state.settings, y);
    y += language_to_game;
    draw_game_section(state, y);
    y += button_to_launcher;
    draw_launcher_section(state, y);
}
