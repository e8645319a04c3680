// The six options of the HOME page's quick-settings grid, under "QUICK SETTINGS".
#include "screens/pages.hpp"
#include "screens/video_options.hpp"
#include "shell/launcher_state.hpp"

namespace {
// Two columns: each label ends at its label_right edge and its list starts at list_x; rows sit at
// fixed heights from row_tops rather than on a running y.
constexpr float left_label_right = 457.0f, left_list_x = 471.0f;
constexpr float right_label_right = 842.0f, right_list_x = 856.0f;
constexpr float quick_list_width = 215.0f;
constexpr float row_tops[] = {524.0f, 564.0f, 604.0f};
}  // namespace

// Writes the same Settings fields the VIDEO page does, so a change made here shows there too; the
// ##q_ ids differ from the VIDEO page's ids.
void draw_quick_settings(LauncherState& state) {
    Settings& settings = state.settings;
    float y = row_tops[0];
    row_label("Display mode", y, left_label_right);
    choice_list("##q_mode", settings.display_mode, display_mode_choices, clamp_to_list, left_list_x, y, quick_list_width);
    row_label("Window size", y, right_label_right);
    size_list("##q_size", right_list_x, y, quick_list_width);

    // y is set again from row_tops for each row rather than advanced, so a change in one row's
    // content never moves the rows below it.
    y = row_tops[1];
    row_label("Render resolution", y, left_label_right);
    choice_list("##q_render", settings.render_height, render_height_choices, first_unless_listed, left_list_x, y,
                quick_list_width);
    row_label("FPS counter", y, right_label_right);
    choice_list("##q_overlay", settings.perf_overlay, perf_overlay_choices, clamp_to_list, right_list_x, y, quick_list_width);

    y = row_tops[2];
    row_label("Frame rate", y, left_label_right);
    frame_rate_list("##q_fps", left_list_x, y, quick_list_width);
    row_label("Counter size", y, right_label_right);
    choice_list("##q_ovsize", settings.perf_overlay_scale, perf_overlay_scale_choices, first_unless_listed,
                right_list_x, y, quick_list_width);
}
