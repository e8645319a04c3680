// The VIDEO page and the HOME quick-settings grid: what each list shows for a stored
// value, where the rows sit, the help rules and the side effects of a pick.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "gui_harness.hpp"
#include "imgui_internal.h"
#include "screens/pages.hpp"
#include "screens/video_options.hpp"

namespace {

// The combo previews a body rendered, in drawing order (the pages' other texts go
// through the draw list and are not logged).
std::vector<std::string> previews(GuiHarness& gui, const std::function<void()>& body) {
    // rendered_text logs each combo preview between "{ " and " }". The lazy group takes each
    // preview separately, even when several share a stretch of the log.
    const std::string text = gui.rendered_text(body);
    std::vector<std::string> shown;
    // The regex is static, so it is built once and not on every call.
    static const std::regex preview(R"(\{ (.*?) \})");
    for (std::sregex_iterator it(text.begin(), text.end(), preview), end; it != end; ++it) shown.push_back((*it)[1]);
    return shown;
}

// Rows of the VIDEO page (top y in units).
constexpr float api_row = 357, upscaler_row = 431, row_step = 37;

// store sets fields on a default Settings. An index of -1 skips drawing that screen for the case.
struct ShownCase {
    const char* what;
    std::function<void(Settings&)> store;
    int video_index;  // position among the VIDEO page's previews, -1 when not there
    int quick_index;  // position among the grid's previews, -1 when not there
    const char* shown;
};

TEST(VideoOptions, EachStoredValueShowsItsChoiceWithoutBeingChanged) {
    // Out-of-range stored values show the label at the nearer end: display_mode -1 shows the first
    // choice and 5 the last, graphics_api -3 and 9 likewise. Unlisted values show a listed choice,
    // e.g. fps_cap 75 shows "60" and render_height 900 "Match the window". VIDEO indices shift
    // with the upscaler. With it off, anisotropic filtering is preview 5. A set upscaler puts its
    // Mode list at 5, and DLSS also puts its preset at 6.
    const ShownCase cases[] = {
        {"display_mode -1", [](Settings& s) { s.display_mode = -1; }, 0, 0, "Fullscreen"},
        {"display_mode 5", [](Settings& s) { s.display_mode = 5; }, 0, 0, "Windowed"},
        {"1920 x 1200", [](Settings& s) { s.width = 1920, s.height = 1200; }, 1, 1, "Monitor resolution"},
        {"2560 x 1440", [](Settings& s) { s.width = 2560, s.height = 1440; }, 1, 1, "2560 x 1440"},
        {"graphics_api 9", [](Settings& s) { s.graphics_api = 9; }, 2, -1, "Direct3D 11"},
        {"graphics_api -3", [](Settings& s) { s.graphics_api = -3; }, 2, -1, "Direct3D 12"},
        {"render_height 720", [](Settings& s) { s.render_height = 720; }, 3, 2, "720p"},
        {"render_height 900", [](Settings& s) { s.render_height = 900; }, 3, 2, "Match the window"},
        {"render_height 2160", [](Settings& s) { s.render_height = 2160; }, 3, 2, "2160p (4K)"},
        {"upscaler -1", [](Settings& s) { s.upscaler = -1; }, 4, -1, "Off"},
        {"upscaler 7", [](Settings& s) { s.upscaler = 7; }, 4, -1, "Vorx (any GPU)"},
        {"upscale_quality 9", [](Settings& s) { s.upscaler = 2, s.upscale_quality = 9; }, 5, -1, "Ultra Performance"},
        {"dlss_preset -4", [](Settings& s) { s.upscaler = 1, s.dlss_preset = -4; }, 6, -1, "Default (NVIDIA's pick)"},
        {"dlss_preset 3", [](Settings& s) { s.upscaler = 1, s.dlss_preset = 3; }, 6, -1, "M: transformer, performance"},
        {"anisotropic_filtering 3", [](Settings& s) { s.anisotropic_filtering = 3; }, 5, -1, "Off (as the game asks)"},
        {"anisotropic_filtering 16", [](Settings& s) { s.anisotropic_filtering = 16; }, 5, -1, "16x"},
        {"fps_cap 75", [](Settings& s) { s.fps_cap = 75; }, 6, 4, "60"},
        {"fps_cap 1", [](Settings& s) { s.fps_cap = 1; }, 6, 4, "Monitor refresh rate"},
        {"fps_cap 0", [](Settings& s) { s.fps_cap = 0; }, 6, 4, "Unlimited"},
        {"fps_cap 30", [](Settings& s) { s.fps_cap = 30; }, 6, 4, "30 (original)"},
        {"frame_generation 12", [](Settings& s) { s.frame_generation = 12; }, 7, -1, "NVIDIA Smooth Motion (RTX 40/50)"},
        {"frame_generation -1", [](Settings& s) { s.frame_generation = -1; }, 7, -1, "Off"},
        {"perf_overlay 5", [](Settings& s) { s.perf_overlay = 5; }, -1, 3, "Detailed (FPS, CPU, RAM, VRAM)"},
        {"perf_overlay_scale 125", [](Settings& s) { s.perf_overlay_scale = 125; }, -1, 5, "Automatic (by resolution)"},
        {"perf_overlay_scale 300", [](Settings& s) { s.perf_overlay_scale = 300; }, -1, 5, "Extra large (300%)"},
    };
    GuiHarness gui;
    for (const ShownCase& c : cases) {
        // Each case starts from default Settings, because the harness and its state are shared by
        // all cases.
        gui.state.settings = Settings{};
        c.store(gui.state.settings);
        // This is a copy taken before drawing, so the check below catches any write made while the
        // lists are drawn.
        const Settings stored = gui.state.settings;
        if (c.video_index >= 0) {
            const auto shown = previews(gui, [&] { draw_video_page(gui.state); });
            ASSERT_GT(shown.size(), size_t(c.video_index)) << c.what;
            EXPECT_EQ(shown[c.video_index], c.shown) << "VIDEO, " << c.what;
        }
        if (c.quick_index >= 0) {
            const auto shown = previews(gui, [&] { draw_quick_settings(gui.state); });
            // The grid must draw exactly six lists, whatever the stored values.
            ASSERT_EQ(shown.size(), 6u) << c.what;
            EXPECT_EQ(shown[c.quick_index], c.shown) << "HOME, " << c.what;
        }
        // Drawing must neither normalise an out-of-range value nor mark the settings changed.
        EXPECT_EQ(gui.state.settings, stored) << "showing changed the stored value, " << c.what;
        EXPECT_FALSE(gui.state.settings_dirty) << c.what;
    }
}

TEST(VideoOptions, GraphicsApiHelpFollowsItsRuleInOrder) {
    // The cases follow the rule's order. A running game gives the restart text whatever the api or
    // layer. Then api 0 or below gives the own renderer. Api 1 depends on the layer. Api 2 and
    // above, e.g. 40, give Direct3D 11, layer or not.
    struct Case { int32_t api; bool layer, running; const char* help; };
    const Case cases[] = {
        {1, false, true, "Takes effect the next time the game starts."},
        {0, true, true, "Takes effect the next time the game starts."},
        {0, false, false, "The port's own renderer."},
        {-5, false, false, "The port's own renderer."},
        {1, true, false, "Direct3D 12 run on Vulkan through vkd3d-proton."},
        {1, false, false, "Needs vkd3d-proton: Advanced > Vulkan."},
        {2, true, false, "The port's Direct3D 11 renderer."},
        {40, false, false, "The port's Direct3D 11 renderer."},
    };
    LauncherState state;
    for (const Case& c : cases) {
        state.settings.graphics_api = c.api;
        state.vulkan_layer_present = c.layer;
        state.game_running = c.running;
        EXPECT_STREQ(graphics_api_help(state), c.help) << c.api << " layer " << c.layer << " running " << c.running;
    }
}

TEST(VideoOptions, FrameGenerationHelpFollowsItsRuleInOrder) {
    // driver holds smooth_motion_state. Traced from the table: fg 5 or 9 with state -1 gives
    // no_driver even while running, which is checked before running. fg 5 with state 0 while
    // running gives restart. fg 3 on api 2 and fg 1 on api 7 both give needs_d3d12. fg 0 or -3
    // gives off, even while running. fg 1 on api 0 gives fsr, and fg 2 or 4 gives dlss.
    struct Case { int32_t fg, api, driver; bool running; const char* help; };
    const char* const no_driver = "Needs an NVIDIA RTX 40 or 50 series GPU and its driver.";
    const char* const restart = "Set in NVIDIA's driver for the game. The driver starts it with the game: restart the game to switch it.";
    const char* const smooth = "NVIDIA's driver adds a frame between each, on all three APIs. Set in the driver's profile for the game; Windows may ask to allow it.";
    const char* const needs_d3d12 = "Needs Direct3D 12. Smooth Motion works on Direct3D 11.";
    const char* const off = "Generated frames between the game's own: smoother motion, the game itself unchanged. Switches as the game runs.";
    const char* const fsr = "A generated frame between each real one: about twice the frames shown, on any GPU.";
    const char* const dlss = "NVIDIA's frame generation, with Reflex for low latency. RTX 40 or 50 series.";
    const Case cases[] = {
        {5, 2, -1, true, no_driver}, {9, 0, -1, false, no_driver}, {5, 0, 0, true, restart},
        {5, 2, 1, false, smooth},    {3, 2, 1, false, needs_d3d12}, {1, 7, 1, false, needs_d3d12},
        {0, 2, 1, false, off},       {-3, 0, -1, true, off},        {1, 0, 1, false, fsr},
        {2, 1, 1, false, dlss},      {4, 0, -1, false, dlss},
    };
    LauncherState state;
    for (const Case& c : cases) {
        state.settings.frame_generation = c.fg;
        state.settings.graphics_api = c.api;
        state.smooth_motion_state = c.driver;
        state.game_running = c.running;
        EXPECT_STREQ(frame_generation_help(state), c.help) << "fg " << c.fg << " api " << c.api;
    }
}

class VideoPage : public ::testing::Test {
protected:
    std::function<void()> page = [this] { draw_video_page(gui.state); };
    // The identifier of the item under a point in layout units, after hovering it.
    bool item_at(float x, float y, const char* id) {
        gui.hover(x, y, page);
        gui.frame(page);
        ImGuiWindow* window = ImGui::FindWindowByName(gui.window_name);
        return ImGui::GetCurrentContext()->HoveredIdPreviousFrame == window->GetID(id);
    }
    // This counts help-coloured vertices in the row's band, from row_help_x to content_right and
    // one row_step high. More than zero means help text is drawn on that row.
    int help_vertices(float row_y) {
        return gui.vertices_in(rgba(help_colour), ImVec2(row_help_x, row_y), ImVec2(content_right, row_y + row_step));
    }
    GuiHarness gui;
};

// 483 + 130 is a point inside every list of the column. Rows are 37 apart: upscaler_row 431 is
// api_row 357 + 2 × 37. The fps row is at 431 + 2 × 37 = 505 and the frame generation row at 542,
// which moves to 579 once DLSS adds its row.
TEST_F(VideoPage, RowsSitAtTheirPlacesAndDlssAddsItsRowAbove) {
    const float list_x = 483 + 130;
    EXPECT_TRUE(item_at(list_x, 190 + 15, "##mode"));
    EXPECT_TRUE(item_at(list_x, 227 + 15, "##size"));
    EXPECT_TRUE(item_at(483 + 22, 264 + 4 + 12, "##vsync"));
    EXPECT_TRUE(item_at(list_x, api_row + 15, "##api"));
    EXPECT_TRUE(item_at(list_x, api_row + row_step + 15, "##render"));
    EXPECT_TRUE(item_at(list_x, upscaler_row + 15, "##upscaler"));
    EXPECT_TRUE(item_at(list_x, upscaler_row + row_step + 15, "##aniso"));
    EXPECT_TRUE(item_at(list_x, upscaler_row + 2 * row_step + 15, "##fps"));
    EXPECT_TRUE(item_at(list_x, upscaler_row + 3 * row_step + 15, "##fg"));
    EXPECT_FALSE(item_at(815 + 160, upscaler_row + 15, "##upq")) << "no Mode list while the upscaler is off";

    // Each item_at renders new frames, so a settings change takes effect at the next call.
    gui.state.settings.upscaler = UpscalerKind::Fsr;
    EXPECT_TRUE(item_at(815 + 320, upscaler_row + 15, "##upq")) << "Mode list at x 815, 325 wide";
    EXPECT_TRUE(item_at(list_x, upscaler_row + row_step + 15, "##aniso")) << "no DLSS row for FSR";

    gui.state.settings.upscaler = UpscalerKind::Dlss;
    EXPECT_TRUE(item_at(list_x, upscaler_row + row_step + 15, "##dlssp"));
    EXPECT_TRUE(item_at(list_x, upscaler_row + 2 * row_step + 15, "##aniso"));
    EXPECT_TRUE(item_at(list_x, upscaler_row + 3 * row_step + 15, "##fps"));
    EXPECT_TRUE(item_at(list_x, upscaler_row + 4 * row_step + 15, "##fg"));
}

TEST_F(VideoPage, UpscalerHelpSitsOnTheRowItsRuleNames) {
    // Off shows help on the upscaler row. FSR and Vorx show none there. DLSS shows none on the
    // upscaler row but shows it on its preset row just below.
    struct Case { int32_t upscaler; bool upscaler_row_help, dlss_row_help; };
    for (const Case c : {Case{UpscalerKind::Off, true, false}, Case{UpscalerKind::Fsr, false, false},
                         Case{UpscalerKind::Vorx, false, false}, Case{UpscalerKind::Dlss, false, true}}) {
        gui.state.settings.upscaler = c.upscaler;
        // This renders a frame of the page in the new state with nothing hovered, so the vertex
        // count reads that frame.
        gui.hover_nothing(page);
        EXPECT_EQ(help_vertices(upscaler_row) > 0, c.upscaler_row_help) << "upscaler " << c.upscaler;
        if (c.upscaler == UpscalerKind::Dlss)
            EXPECT_EQ(help_vertices(upscaler_row + row_step) > 0, c.dlss_row_help) << "DLSS model row";
    }
}

TEST_F(VideoPage, FrameRatePickDropsInterpolationAlsoWhenTheCurrentChoiceIsPicked) {
    // The same frame-rate list is tried on the VIDEO page and in the HOME grid, at its own click
    // point on each.
    struct Place { std::function<void()> body; float x, y; };
    const Place places[] = {{page, 483 + 130, upscaler_row + 2 * row_step + 15},
                            {[this] { draw_quick_settings(gui.state); }, 471 + 107, 604 + 15}};
    for (const Place& place : places) {
        // Item 1 writes 60, the value already stored, and item 6 writes 0. Both must clear
        // frame_interpolation and set dirty, so a pick counts even when it changes nothing.
        for (const auto& [item, expected] : {std::pair{1, 60}, std::pair{6, 0}}) {
            gui.state.settings.fps_cap = 60;
            gui.state.settings.frame_interpolation = 1;
            gui.state.settings_dirty = false;
            // The first click opens the list. combo_item_centre then locates the item inside the
            // open popup, and the second click picks it.
            gui.click(place.x, place.y, place.body);
            const ImVec2 at = gui.combo_item_centre(item, place.body);
            gui.click(at.x, at.y, place.body);
            EXPECT_EQ(gui.state.settings.fps_cap, expected);
            EXPECT_EQ(gui.state.settings.frame_interpolation, 0);
            EXPECT_TRUE(gui.state.settings_dirty);
            // The pointer is moved away so the next iteration's opening click starts with nothing
            // hovered.
            gui.hover_nothing(place.body);
        }
    }
}

// Item 3 writes 8, not 3, so each choice carries a value of its own. The list starts at 0.
TEST_F(VideoPage, PickWritesTheChoiceValueNotItsIndex) {
    gui.state.settings.anisotropic_filtering = 0;
    const float y = upscaler_row + row_step + 15;
    gui.click(483 + 130, y, page);
    const ImVec2 at = gui.combo_item_centre(3, page);
    gui.click(at.x, at.y, page);
    EXPECT_EQ(gui.state.settings.anisotropic_filtering, 8);
    EXPECT_TRUE(gui.state.settings_dirty);
}

}  // namespace

namespace {

// Display_mode 7 is outside the list. When opened, the list must fill no item as selected, and
// opening it must leave 7 stored.
TEST_F(VideoPage, OutOfRangeEnumerationMarksNoItemOfItsOpenListSelected) {
    gui.state.settings.display_mode = 7;
    gui.click(483 + 130, 190 + 15, page);
    gui.combo_item_centre(0, page);  // lets the popup find its place and draw its items
    EXPECT_EQ(gui.open_list_vertices(rgba(0x781418ff)), 0) << "the selected item's fill (-1: no list open)";
    EXPECT_EQ(gui.state.settings.display_mode, 7);
}

}  // namespace
