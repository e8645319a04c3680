/*
 * Drives take_pad_reading, which turns one controller reading into launcher actions on a
 * LauncherState and returns the button mask the GUI is allowed to see. Each parameterized case
 * builds a state with its before hook, feeds one reading through a fresh PadTracker under a given
 * GuiSituation, then checks both the returned mask and the after predicate on the state. The
 * standalone tests reuse one tracker across several readings, because the tracker remembers which
 * buttons are still down: a held button acts only on its first reading, and buttons taken by the
 * launcher or by a message box answer (hold_box_answer) stay blocked until they are released.
 */
#include <gtest/gtest.h>

#include <functional>

#include "screens/pages.hpp"
#include "shell/gamepad.hpp"

namespace {

using namespace pad_button;

// Only the button mask is set; the remaining fields, which carry the stick positions in the cases
// below, stay zero, so both sticks rest at centre.
PadReading buttons(uint16_t held) { return PadReading{held, 0, 0, 0, 0}; }

// One table row: what names the case in failure output, before prepares the state, gui tells
// take_pad_reading whether a list or slider has the input, and after must hold on the resulting
// state.
struct ReadingCase {
    const char* what;
    std::function<void(LauncherState&)> before;  // the state the reading meets
    GuiSituation gui;
    PadReading reading;
    std::function<bool(const LauncherState&)> after;
    uint16_t gui_sees;  // buttons the GUI must hold
};

// Leaves the default state, which the LB case shows starts on page_home with no request pending.
const auto home = [](LauncherState&) {};
// A key capture in progress: the controls page with capture_slot 3 set, so the B rows can check
// that B ends the capture with captured_key 27.
const auto capturing = [](LauncherState& s) { s.current_page = page_controls; s.capture_slot = 3; };
const GuiSituation idle{};
// The first field marks an open list, the second a slider the user has entered; with either one, B
// belongs to the GUI rather than the launcher.
const GuiSituation list_open{true, false};
const GuiSituation slider_entered{false, true};

// True when the reading left nothing pending: no PLAY, Save or TO GAME request and no focus move.
bool no_request(const LauncherState& s) {
    return !s.play_requested && !s.save_requested && !s.focus_game_requested && s.focus_request == FocusRequest::none;
}

class PadReadingTest : public testing::TestWithParam<ReadingCase> {};

// A new tracker has seen no earlier reading, so every button in the case counts as a fresh press.
TEST_P(PadReadingTest, ActsOnTheStateAndHandsTheGuiItsButtons) {
    const ReadingCase& c = GetParam();
    LauncherState state;
    c.before(state);
    PadTracker tracker;
    EXPECT_EQ(take_pad_reading(tracker, c.reading, state, c.gui), c.gui_sees) << c.what;
    EXPECT_TRUE(c.after(state)) << c.what;
}

// The rows pin down these rules: LB and RB change page without wrapping and ask for the first
// control; Start means PLAY only with a disc image and TO GAME while a game runs; Y asks for Save;
// B goes to the page's sidebar entry unless a list or slider takes it; an open list holds back
// page, PLAY and Save; a capture ignores every button but B; the left stick stands for the D-pad
// past 7849, and the right stick scrolls, up being negative.
INSTANTIATE_TEST_SUITE_P(
    Buttons, PadReadingTest,
    testing::Values(
        ReadingCase{"RB: next page, its first control", home, idle, buttons(right_shoulder),
                    [](const LauncherState& s) { return s.current_page == page_video && s.focus_request == FocusRequest::first_control; }, 0},
        ReadingCase{"LB on the first page: no wrap", home, idle, buttons(left_shoulder),
                    [](const LauncherState& s) { return s.current_page == page_home && no_request(s); }, 0},
        ReadingCase{"RB on the last page: no wrap", [](LauncherState& s) { s.current_page = page_about; }, idle,
                    buttons(right_shoulder), [](const LauncherState& s) { return s.current_page == page_about && no_request(s); }, 0},
        ReadingCase{"Start with an image: PLAY", [](LauncherState& s) { s.disc_image_path = "GAME.ISO"; }, idle,
                    buttons(start), [](const LauncherState& s) { return s.play_requested && !s.focus_game_requested; }, 0},
        ReadingCase{"Start without an image: PLAY is disabled", home, idle, buttons(start), no_request, 0},
        ReadingCase{"Start while the game runs: TO GAME", [](LauncherState& s) { s.game_running = true; s.disc_image_path = "x"; },
                    idle, buttons(start), [](const LauncherState& s) { return s.focus_game_requested && !s.play_requested; }, 0},
        ReadingCase{"Y: Save", home, idle, buttons(y), [](const LauncherState& s) { return s.save_requested; }, 0},
        ReadingCase{"B with nothing open: the page's sidebar entry", [](LauncherState& s) { s.current_page = page_game; }, idle,
                    buttons(b), [](const LauncherState& s) {
                        // focus_request_page records which page's entry to focus, here the page
                        // the player was on.
                        return s.focus_request == FocusRequest::page_entry && s.focus_request_page == page_game; }, 0},
        ReadingCase{"B with a list open: the list's", home, list_open, buttons(b), no_request, b},
        ReadingCase{"B in the slider: the slider's", home, slider_entered, buttons(b), no_request, b},
        ReadingCase{"pages, PLAY and Save wait while a list is open", [](LauncherState& s) { s.disc_image_path = "x"; },
                    list_open, buttons(right_shoulder | start | y),
                    [](const LauncherState& s) { return s.current_page == page_home && no_request(s); }, 0},
        ReadingCase{"B during a capture cancels it as Esc does", capturing, idle, buttons(b),
                    [](const LauncherState& s) { return s.captured_key == 27 && s.focus_request == FocusRequest::none; }, 0},
        ReadingCase{"B during a capture even with the GUI busy", capturing, slider_entered, buttons(b),
                    [](const LauncherState& s) { return s.captured_key == 27; }, 0},
        ReadingCase{"a capture takes nothing else", [](LauncherState& s) { capturing(s); s.disc_image_path = "x"; }, idle,
                    PadReading{uint16_t(left_shoulder | right_shoulder | start | y | a | dpad_down), 0, 0, 0, 20000},
                    [](const LauncherState& s) {
                        // Even a right stick at 20000 leaves pad_scroll at zero, and captured_key
                        // stays 0 because only B ends a capture.
                        return s.current_page == page_controls && s.captured_key == 0 && no_request(s) && s.pad_scroll == 0.0f; }, 0},
        ReadingCase{"the D-pad, A and B are the GUI's; LB, RB and X never", home, list_open,
                    buttons(dpad_up | dpad_left | a | b | x | left_shoulder | right_shoulder | back),
                    [](const LauncherState&) { return true; }, uint16_t(dpad_up | dpad_left | a | b)},
        ReadingCase{"left stick out of its dead zone: the D-pad", home, idle, PadReading{0, 30000, -9000, 0, 0},
                    [](const LauncherState&) { return true; }, dpad_right},
        ReadingCase{"left stick down past the dead zone", home, idle, PadReading{0, 0, -7850, 0, 0},
                    [](const LauncherState&) { return true; }, dpad_down},
        ReadingCase{"left stick inside its dead zone: nothing, not in use", home, idle, PadReading{0, 7849, -7849, 0, 0},
                    [](const LauncherState& s) { return !s.pad_last_used; }, 0},
        ReadingCase{"right stick up scrolls up, at full tilt the full speed", home, idle, PadReading{0, 0, 0, 0, 32767},
                    [](const LauncherState& s) { return s.pad_scroll == -pad_scroll_speed && s.pad_last_used; }, 0},
        ReadingCase{"right stick inside its dead zone scrolls nothing", home, idle, PadReading{0, 0, 0, 0, -8689},
                    [](const LauncherState& s) { return s.pad_scroll == 0.0f; }, 0}));

TEST(PadReading, AHeldButtonActsOnceAndOneTakenByTheLauncherReachesTheGuiOnlyWhenPressedAgain) {
    LauncherState state;
    PadTracker tracker;
    // The first RB press moves from page_home to page_video; the second reading, with RB still
    // down, must not move the page again.
    take_pad_reading(tracker, buttons(right_shoulder), state, idle);
    take_pad_reading(tracker, buttons(right_shoulder), state, idle);
    EXPECT_EQ(state.current_page, page_video);

    // B went back to the sidebar; held on while a list opens, it does not close the list.
    EXPECT_EQ(take_pad_reading(tracker, buttons(b), state, idle), 0);
    // B is still down from the reading before, which the launcher used, so the newly opened list
    // does not get it.
    EXPECT_EQ(take_pad_reading(tracker, buttons(b), state, list_open), 0);
    // Releasing every button clears the tracker's memory of B.
    take_pad_reading(tracker, buttons(0), state, list_open);
    // Pressed again with the list open, B is a new press and reaches the GUI.
    EXPECT_EQ(take_pad_reading(tracker, buttons(b), state, list_open), b);
}

TEST(PadReading, ButtonsThatAnsweredAMessageBoxWaitForTheirRelease) {
    LauncherState state;
    PadTracker tracker;
    // A and RB answered the box; while they stay down, the next reading hands neither to the GUI
    // nor to page switching, so the page stays page_home.
    hold_box_answer(tracker, buttons(a | right_shoulder), buttons(a | right_shoulder));
    EXPECT_EQ(take_pad_reading(tracker, buttons(a | right_shoulder), state, idle), 0);
    EXPECT_EQ(state.current_page, page_home);
    // Letting go releases the hold, so the A pressed next reaches the GUI again.
    take_pad_reading(tracker, buttons(0), state, idle);
    EXPECT_EQ(take_pad_reading(tracker, buttons(a), state, idle), a);
}

TEST(PadReading, APressMadeAfterAMessageBoxWasAnsweredActs) {
    // B answered the box and was let go; the launcher reads the pad again only when back in
    // front, by which time Start may be down: that Start is the player's next press.
    LauncherState state;
    // With an image set, Start means PLAY, so play_requested shows whether Start acted.
    state.disc_image_path = "game.iso";
    PadTracker tracker;
    // Start appears only in the first reading given to hold_box_answer and B in the second; Start
    // is expected to act on the next reading anyway.
    hold_box_answer(tracker, buttons(start), buttons(b));
    take_pad_reading(tracker, buttons(start), state, idle);
    EXPECT_TRUE(state.play_requested);
}

}  // namespace
