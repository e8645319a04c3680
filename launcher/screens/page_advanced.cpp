// ADVANCED: the recorded background, the Vulkan layer, the folders and the in-game keys.
// Every button is a request for the main loop; the page itself touches no file.
#include "screens/pages.hpp"
#include "screens/row_layout.hpp"
#include "shell/launcher_state.hpp"

namespace {

// Distances for the three sections: each section starts from the running y, adds button_drop to
// reach its buttons, then section_after_buttons to reach the next header.
constexpr float button_drop = 44.0f;        // from a paragraph's y to its buttons
constexpr float button_height = 36.0f;
constexpr float wide_button = 230.0f;
// Remove and "Open the game folder" share this x, so the second buttons of both rows line up in
// one column.
constexpr float second_button_x = 522.0f;
constexpr float remove_width = 120.0f;
constexpr float section_after_buttons = 66.0f;  // from the buttons' top to the next header
constexpr float in_game_after_files = 60.0f;
constexpr float stay_toggle_x = 778.0f;
constexpr float stay_text_x = 838.0f;
constexpr float stay_text_wrap = 302.0f;

// y is taken by reference so the next section starts where this one ends; background_recorded
// picks both the paragraph and the first button's label.
void draw_background_section(LauncherState& state, float& y) {
    section_header("TITLE SCREEN BACKGROUND", y);
    paragraph(state.background_recorded
                  ? "Recorded from your game: the title screen, its Zuvadu Duvod and music, 20 seconds looped. "
                    "Record it again any time."
                  : "Not recorded yet. The game starts, you go to the title screen (PRESS START) and press F9: "
                    "20 seconds of it, picture and music, become the launcher's background. It stays on this PC.",
              y);
    y += button_drop;
    // A click only sets a request flag for the main loop; nothing is recorded or deleted from
    // here.
    if (launcher_button(state.background_recorded ? "Record again" : "Record the title screen", content_left, y,
                        wide_button, button_height, false, true))
        state.record_title_requested = true;
    // Remove is offered only once a background exists: the && stops the button from being
    // submitted at all otherwise, so it is neither drawn nor clickable.
    if (state.background_recorded &&
        launcher_button("Remove", second_button_x, y, remove_width, button_height, false, true))
        state.remove_background_requested = true;
    y += section_after_buttons;
}

// vulkan_layer_present picks both the paragraph and the label; the same button and the same
// request serve for adding and for replacing the layer.
void draw_vulkan_section(LauncherState& state, float& y) {
    section_header("VULKAN", y);
    paragraph(state.vulkan_layer_present
                  ? "vkd3d-proton is installed: Video > Graphics API > Vulkan runs the game on Vulkan."
                  : "Vulkan runs the game through vkd3d-proton, which you add yourself: download its latest release "
                    "from the vkd3d-proton project's release page, extract it (7-Zip) and choose the d3d12.dll in "
                    "its x64 folder.",
              y);
    y += button_drop;
    if (launcher_button(state.vulkan_layer_present ? "Replace vkd3d-proton..." : "Add vkd3d-proton...", content_left,
                        y, wide_button, button_height, false, true))
        state.add_vulkan_layer_requested = true;
    y += section_after_buttons;
}

// Unlike the other sections there is no paragraph: the buttons go straight at the y the header
// leaves, with the stay-open toggle and its help on the same row to the right.
void draw_files_section(LauncherState& state, float& y) {
    section_header("FILES", y);
    if (launcher_button("Open the logs folder", content_left, y, wide_button, button_height, false, true))
        state.open_logs_requested = true;
    if (launcher_button("Open the game folder", second_button_x, y, wide_button, button_height, false, true))
        state.open_game_folder_requested = true;
    // The toggle writes settings.stay_open directly, unlike the buttons on this page, which only
    // raise flags; the small drops place it and its text within the buttons' row.
    toggle_switch("##stay", state.settings.stay_open, stay_toggle_x, y + 6.0f);
    help_text("Keep the launcher open while playing: minimized, quiet, and video changes apply to the game as it runs.",
              stay_text_x, y + 5.0f, stay_text_wrap);
    y += in_game_after_files;
}

}  // namespace

// The sections run top to bottom through one y, so their order sets their placement; IN GAME is
// text only and adds nothing to y afterwards.
void draw_advanced_page(LauncherState& state) {
    float y = page_top;
    page_header("ADVANCED", "The launcher's background, logs and folders.", y);
    draw_background_section(state, y);
    draw_vulkan_section(state, y);
    draw_files_section(state, y);
    section_header("IN GAME", y);
    paragraph("F9   record the launcher background\nF10  performance overlay: off, FPS, detailed", y);
}
