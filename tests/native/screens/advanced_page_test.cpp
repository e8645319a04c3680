// The ADVANCED page: which buttons it offers in which state, and the request each raises.
#include <gtest/gtest.h>

#include "gui_harness.hpp"
#include "screens/pages.hpp"

namespace {

// Each centre is a button's top-left corner plus half its size. For example, Record's centre (393,
// 252) lies 115 and 18 units past its corner (278, 234).
constexpr ImVec2 record_centre(278 + 115, 234 + 18);
constexpr ImVec2 remove_centre(522 + 60, 234 + 18);
constexpr ImVec2 vkd3d_centre(278 + 115, 392 + 18);
constexpr ImVec2 logs_centre(278 + 115, 506 + 18);
constexpr ImVec2 game_folder_centre(522 + 115, 506 + 18);
constexpr ImVec2 stay_centre(778 + 22, 506 + 6 + 12);

// True when any request flag is set, including those this page has no button for, so a false
// result proves a click raised nothing at all.
bool any_request(const LauncherState& s) {
    return s.record_title_requested || s.remove_background_requested || s.add_vulkan_layer_requested ||
           s.open_logs_requested || s.open_game_folder_requested || s.play_requested || s.save_requested ||
           s.choose_image_requested || s.focus_game_requested;
}

class AdvancedPage : public ::testing::TestWithParam<float> {
protected:
    // Every test runs at scales 1 and 1.5. The harness takes points in layout units, so the same
    // centres serve both scales.
    AdvancedPage() : gui(GetParam()) { gui.state.current_page = page_advanced; }
    // Clears every request, then clicks.
    void click(ImVec2 at) {
        // Clearing first means any flag seen afterwards comes from this click and not from an
        // earlier one.
        gui.clear_requests();
        gui.click(at.x, at.y);
    }
    GuiHarness gui;
};

// Test names may hold only letters, digits and underscores, so 1.5 is spelled scale_1_5.
INSTANTIATE_TEST_SUITE_P(Scales, AdvancedPage, ::testing::Values(1.0f, 1.5f),
                         [](const auto& info) { return info.param == 1.0f ? "scale_1" : "scale_1_5"; });

TEST_P(AdvancedPage, WithoutARecordingThereIsRecordButNoRemove) {
    gui.state.background_recorded = false;
    // Without a recording, the spot where Remove would sit raises nothing.
    click(remove_centre);
    EXPECT_FALSE(any_request(gui.state)) << "no Remove without a recording";
    click(record_centre);
    EXPECT_TRUE(gui.state.record_title_requested);
    EXPECT_FALSE(gui.state.remove_background_requested);
}

TEST_P(AdvancedPage, WithARecordingRecordAgainAndRemove) {
    gui.state.background_recorded = true;
    click(record_centre);
    EXPECT_TRUE(gui.state.record_title_requested);
    click(remove_centre);
    EXPECT_TRUE(gui.state.remove_background_requested);
    // Record's flag from the previous click is gone because click clears every request first.
    EXPECT_FALSE(gui.state.record_title_requested);
}

TEST_P(AdvancedPage, LayerAndFolderButtonsRaiseTheirRequestsInEveryState) {
    // Runs the same clicks with and without the layer present; the buttons behave alike in both
    // cases.
    for (const bool present : {false, true}) {
        gui.state.vulkan_layer_present = present;
        click(vkd3d_centre);
        EXPECT_TRUE(gui.state.add_vulkan_layer_requested) << present;
        click(logs_centre);
        EXPECT_TRUE(gui.state.open_logs_requested);
        EXPECT_FALSE(gui.state.open_game_folder_requested);
        click(game_folder_centre);
        EXPECT_TRUE(gui.state.open_game_folder_requested);
        EXPECT_FALSE(gui.state.open_logs_requested);
    }
}

// The toggle changes the setting and sets settings_dirty instead of raising a request.
TEST_P(AdvancedPage, TheStayOpenToggleFlipsTheSettingAndMarksItChanged) {
    gui.state.settings.stay_open = true;
    gui.state.settings_dirty = false;
    click(stay_centre);
    EXPECT_FALSE(gui.state.settings.stay_open);
    EXPECT_TRUE(gui.state.settings_dirty);
    EXPECT_FALSE(any_request(gui.state));
    click(stay_centre);
    EXPECT_TRUE(gui.state.settings.stay_open);
}

TEST_P(AdvancedPage, AboutRaisesNothing) {
    // On the About page, none of the ADVANCED button spots raises a request.
    gui.state.current_page = page_about;
    for (const ImVec2 at : {record_centre, remove_centre, vkd3d_centre, logs_centre, game_folder_centre, stay_centre}) {
        click(at);
        EXPECT_FALSE(any_request(gui.state));
    }
}

}  // namespace
