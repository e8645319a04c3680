// VIDEO: every video option but the counter, in two sections of rows.
#include "screens/pages.hpp"
#include "screens/video_options.hpp"
#include "shell/launcher_state.hpp"

namespace {

// Every row advances y by video_row_step; section_gap separates the last DISPLAY row from the
// RENDERING header.
constexpr float video_row_step = 37.0f;
constexpr float section_gap = 45.0f;  // from the last DISPLAY row to the RENDERING header
constexpr float mode_label_right = 801.0f;
constexpr float mode_list_x = 815.0f;
constexpr float mode_list_width = 325.0f;

// Three fixed rows; y ends on the last row's top, so the caller adds section_gap rather than
// another row step.
void draw_display_section(Settings& settings, float& y) {
    section_header("DISPLAY", y);
    row_label("Display mode", y);
    // How a stored value missing from the list is shown is chosen per list by the policy argument:
    // clamp_to_list here, first_unless_listed for Resolution and Texture filtering.
    choice_list("##mode", settings.display_mode, display_mode_choices, clamp_to_list, row_control_x, y, row_list_width);
    row_help("Borderless fills the screen and switches instantly.", y);
    y += video_row_step;
    row_label("Window size", y);
    // Window size and frame rate use their own list helpers, which take no setting reference here.
    size_list("##size", row_control_x, y, row_list_width);
    row_help("The output resolution.", y);
    y += video_row_step;
    row_label("VSync", y);
    toggle_switch("##vsync", settings.vsync, row_control_x, y + row_toggle_drop);
    row_help("Waits for the monitor: no tearing.", y);
}

// The rows after the upscaler row shift: choosing DLSS inserts one extra row, so every later row's
// y depends on that choice.
void draw_rendering_section(LauncherState& state, float& y) {
    Settings& settings = state.settings;
    section_header("RENDERING", y);
    row_label("Graphics API", y);
    choice_list("##api", settings.graphics_api, graphics_api_choices, clamp_to_list, row_control_x, y, row_list_width);
    // The help for the API and frame generation rows comes from the state, unlike the fixed
    // strings of the other rows.
    row_help(graphics_api_help(state), y);
    y += video_row_step;
    row_label("Resolution", y);
    choice_list("##render", settings.render_height, render_height_choices, first_unless_listed, row_control_x, y,
                row_list_width);
    row_help("The frame's height. 480p is the Xbox's own; higher is sharper.", y);
    y += video_row_step;

    // The row's lists are drawn from the stored value before either can change it, so a
    // pick shows its consequences from the next frame on, not half-way through this one.
    const int32_t upscaler = shown_choice(settings.upscaler, upscaler_choices, 4, clamp_to_list);
    row_label("Upscaler", y);
    choice_list("##upscaler", settings.upscaler, upscaler_choices, clamp_to_list, row_control_x, y, row_list_width);
    // When the upscaler is off the right half of the row holds help text; otherwise the Mode list
    // takes that place, so the two never overlap.
    if (upscaler == UpscalerKind::Off) {
        row_help("Draws the 3D world smaller and rebuilds it sharp at the resolution above.", y);
    } else {
        row_label("Mode", y, mode_label_right);
        choice_list("##upq", settings.upscale_quality, upscale_quality_choices, clamp_to_list, mode_list_x, y,
                    mode_list_width);
    }
    y += video_row_step;
    // Tested on the value shown this frame, so switching away from DLSS removes this row from the
    // next frame onwards; it is the only row added conditionally.
    if (upscaler == UpscalerKind::Dlss) {
        row_label("DLSS model", y);
        choice_list("##dlssp", settings.dlss_preset, dlss_preset_choices, clamp_to_list, row_control_x, y, row_list_width);
        row_help("Which DLSS model runs. Default follows NVIDIA's recommendation for each mode.", y);
        y += video_row_step;
    }

    row_label("Texture filtering", y);
    choice_list("##aniso", settings.anisotropic_filtering, texture_filtering_choices, first_unless_listed,
                row_control_x, y, row_list_width);
    row_help("Anisotropic filtering keeps far-off ground sharp.", y);
    y += video_row_step;
    row_label("Frame rate", y);
    frame_rate_list("##fps", row_control_x, y, row_list_width);
    row_help("The game runs and draws every frame natively at this rate. Turn VSync off for rates above your monitor's.",
             y);
    y += video_row_step;
    row_label("Frame generation", y);
    choice_list("##fg", settings.frame_generation, frame_generation_choices, clamp_to_list, row_control_x, y,
                row_list_width);
    row_help(frame_generation_help(state), y);
}

}  // namespace

// One y runs through both sections, with section_gap added between them.
void draw_video_page(LauncherState& state) {
    float y = page_top;
    page_header("VIDEO", "How the game is shown: the window, the 3D resolution and the frame rate.", y);
    draw_display_section(state.settings, y);
    y += section_gap;
    draw_rendering_section(state, y);
}
