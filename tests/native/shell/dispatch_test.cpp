/*
 * dispatch_requests runs against fake actions that record each call in calls. The tests check step
 * order, that each request flag is cleared before its action, how a failed save is reported and
 * retried, the 200 ms live save while the game runs, and the hold on image actions during a copy.
 * The fakes share file-level globals that DispatchTest resets before each test. watched points at
 * the fixture's state so that actions taking no state can still read its flags.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "shell/dispatch.hpp"

namespace {
std::vector<std::string> calls;
// -1 means no profile result is waiting; the fake hands out a set value once and puts -1 back.
int pending_profile_result = -1;
std::string save_failure;  // what the fake save answers: empty, saved
// A value stands for a finished background write: empty text means it worked, and other text is
// the failure reason. It is taken once.
std::optional<std::string> background_result;
// The player's answer when asked whether to start with the previous settings after a failed save.
bool answer_yes = false;
std::vector<std::string> asked;  // reasons the question box was shown with
// What title_music_loaded reports; when true, installing an image does not load or start the music
// again.
bool music_loaded = false;
// Each fake checks that the main loop cleared the request before acting on it.
LauncherState* watched = nullptr;

// The suffix is added only when the request flag was still set as its action ran, so an expected
// list with no suffixes proves each flag was cleared first.
void note(const std::string& what, bool flag_still_raised = false)
{
    calls.push_back(flag_still_raised ? what + " (flag still raised)" : what);
}

// Every entry notes its call; the live save's write is noted as "background" and its
// result comes back through background_result. Polling the image install notes nothing:
// no install runs unless a test says so.
LauncherActions recording_actions()
{
    return {
        .take_profile_result = [] { return std::exchange(pending_profile_result, -1); },
        .apply_profile_result = [](LauncherState&, int r) { note("apply_profile_result " + std::to_string(r)); },
        .sync_smooth_motion =
            [](LauncherState& s) {
                // Copying the wanted mode into applied_frame_generation makes the next dispatch
                // find them equal and skip the sync.
                note("sync_smooth_motion");
                s.applied_frame_generation = s.settings.frame_generation;
            },
        .save_settings = [](const Settings&) { note("save_settings"); return save_failure; },
        .save_settings_in_background = [](const Settings&) { note("background"); },
        .take_background_save_result = [] { return std::exchange(background_result, std::nullopt); },
        .start_with_previous_settings = [](const std::string& reason) { asked.push_back(reason); return answer_yes; },
        .play_game = [](LauncherState& s) { note("play_game", s.play_requested); },
        .focus_game = [](LauncherState& s) { note("focus_game", s.focus_game_requested); },
        .record_title = [](LauncherState& s) { note("record_title", s.record_title_requested); },
        .install_disc_image = [](LauncherState& s) { note("install_disc_image", s.choose_image_requested); },
        .poll_disc_image_install = [](LauncherState&, uint64_t) { return false; },
        .refresh_image_name = [](LauncherState&) { note("refresh_image_name"); },
        .install_vkd3d = [](LauncherState& s) { note("install_vkd3d", s.add_vulkan_layer_requested); },
        .open_logs_folder = [] { note("open_logs_folder", watched->open_logs_requested); },
        .open_game_folder = [] { note("open_game_folder", watched->open_game_folder_requested); },
        .remove_title_background =
            [](LauncherState& s) { note("remove_title_background", s.remove_background_requested); },
        .title_music_loaded = [] { return music_loaded; },
        .load_title_music = [](LauncherState&) { note("load_title_music"); },
        .start_title_music = [](LauncherState&) { note("start_title_music"); },
    };
}

class DispatchTest : public testing::Test {
protected:
    // The globals outlive each test, so they are reset here.
    void SetUp() override
    {
        calls.clear();
        asked.clear();
        save_failure.clear();
        background_result.reset();
        pending_profile_result = -1;
        music_loaded = false;
        watched = &state;
    }
    LauncherState state;
    LauncherActions actions = recording_actions();
};

TEST_F(DispatchTest, EveryStepRunsOnceInItsOrderWithItsFlagCleared)
{
    pending_profile_result = 2;
    state.profile_job_busy = true;
    state.settings.frame_generation = 1;
    state.applied_frame_generation = 0;
    state.save_requested = state.play_requested = state.focus_game_requested = true;
    state.choose_image_requested = state.record_title_requested = state.remove_background_requested = true;
    state.open_logs_requested = state.add_vulkan_layer_requested = state.open_game_folder_requested = true;

    dispatch_requests(state, actions, 1000);

    // After the profile steps comes the explicit save. play_game and record_title each get their
    // own save just before them. The image install is followed by a name refresh and, with no
    // music loaded, loading and starting the title music. Logs, layer install and game folder come
    // last.
    const std::vector<std::string> expected = {
        "apply_profile_result 2", "sync_smooth_motion", "save_settings", "save_settings", "play_game", "focus_game",
        "install_disc_image", "refresh_image_name", "load_title_music", "start_title_music", "save_settings", "record_title",
        "remove_title_background", "open_logs_folder", "install_vkd3d", "open_game_folder"};
    EXPECT_EQ(calls, expected);
    // Applying the pending result ends the busy job, which lets the sync (frame generation 1
    // against 0) run in the same frame.
    EXPECT_FALSE(state.profile_job_busy);

    calls.clear();
    dispatch_requests(state, actions, 1016);
    EXPECT_TRUE(calls.empty()) << "a request must be acted on once";
}

TEST_F(DispatchTest, SaveWritesCleansAndReports)
{
    state.settings_dirty = true;
    state.save_requested = true;
    dispatch_requests(state, actions, 5);
    EXPECT_EQ(calls, std::vector<std::string>{"save_settings"});
    // A save that worked clears the dirty marker and reports success.
    EXPECT_FALSE(state.settings_dirty);
    EXPECT_EQ(state.status_text, "Settings saved.");
}

// A save that wrote nothing is never reported as done: the status line says why, the
// changes stay marked, and nothing starts from the old file unless the player says so.
TEST_F(DispatchTest, ASaveThatFailsSaysWhyAndKeepsTheChanges)
{
    save_failure = "access denied";
    state.settings_dirty = true;
    state.save_requested = true;
    dispatch_requests(state, actions, 5);
    EXPECT_TRUE(state.settings_dirty);
    EXPECT_EQ(state.status_text, "Settings could not be saved: access denied.");

    struct Case {
        bool LauncherState::*request;
        const char* started;
    };
    // For play and record, a failed save asks once with its reason; only a yes starts the action,
    // and the changes stay marked either way.
    for (const Case c : {Case{&LauncherState::play_requested, "play_game"},
                         Case{&LauncherState::record_title_requested, "record_title"}}) {
        for (const bool yes : {false, true}) {
            calls.clear();
            asked.clear();
            answer_yes = yes;
            state.*c.request = true;
            dispatch_requests(state, actions, 10);
            EXPECT_EQ(asked, std::vector<std::string>{"access denied"}) << c.started;
            const std::vector<std::string> with_yes = {"save_settings", c.started};
            EXPECT_EQ(calls, yes ? with_yes : std::vector<std::string>{"save_settings"}) << c.started;
            EXPECT_TRUE(state.settings_dirty);
        }
    }

    save_failure.clear();
    calls.clear();
    asked.clear();
    state.play_requested = true;
    dispatch_requests(state, actions, 20);
    EXPECT_TRUE(asked.empty()) << "a save that worked asks nothing";
    EXPECT_EQ(calls, (std::vector<std::string>{"save_settings", "play_game"}));
    EXPECT_FALSE(state.settings_dirty);
}

TEST_F(DispatchTest, AFailedLiveSaveComesBackMarkedAndIsRetriedAtMostOnceASecond)
{
    state.game_running = true;
    state.settings_dirty = true;
    dispatch_requests(state, actions, 1000);
    dispatch_requests(state, actions, 1200);
    // The change at 1000 is handed to the background writer at 1200, 200 ms later, and the marker
    // clears at hand-off.
    EXPECT_EQ(calls, std::vector<std::string>{"background"});
    EXPECT_FALSE(state.settings_dirty);

    // Each write the writer reports, a turn later, as failed: the disk is full.
    std::vector<std::uint64_t> writes_at = {1200};
    bool reply_due = true;
    // Frames come every 16 ms, and a failure reply arrives the frame after each write. Any call in
    // a frame is a new write, and the gaps between writes must be at least live_save_retry_ms.
    for (std::uint64_t now = 1216; now < 4000; now += 16) {
        calls.clear();
        if (std::exchange(reply_due, false)) background_result = "the disk is full";
        dispatch_requests(state, actions, now);
        if (now == 1216) {
            EXPECT_TRUE(state.settings_dirty) << "what was not written is still to be written";
            EXPECT_EQ(state.status_text, "Settings could not be saved: the disk is full.");
        }
        if (!calls.empty()) {
            writes_at.push_back(now);
            reply_due = true;
        }
    }
    // Three or more writes within about 2.8 s shows the failed save keeps being retried rather
    // than dropped.
    ASSERT_GE(writes_at.size(), 3u);
    for (std::size_t i = 1; i < writes_at.size(); ++i) EXPECT_GE(writes_at[i] - writes_at[i - 1], live_save_retry_ms);

    background_result = std::string();  // the next write works: the failure no longer holds
    dispatch_requests(state, actions, 5000);
    EXPECT_EQ(state.status_text, "");
}

TEST_F(DispatchTest, ProfileStepsWaitForTheirConditions)
{
    state.settings.frame_generation = 1;
    state.profile_job_busy = true;  // a job runs and no result is pending: nothing to do yet
    dispatch_requests(state, actions, 5);
    EXPECT_TRUE(calls.empty());

    state.profile_job_busy = false;
    state.settings.frame_generation = state.applied_frame_generation;  // nothing changed
    dispatch_requests(state, actions, 5);
    EXPECT_TRUE(calls.empty());
}

TEST_F(DispatchTest, MusicIsLoadedAfterAnImageOnlyWhenNoneWasDecoded)
{
    music_loaded = true;
    state.choose_image_requested = true;
    dispatch_requests(state, actions, 5);
    // With music already loaded, the image step stops after refreshing the name.
    EXPECT_EQ(calls, (std::vector<std::string>{"install_disc_image", "refresh_image_name"}));
}

// No subsystem can be left out of a table: an entry has no empty state, so a table that
// forgets one, or gives it nullptr, does not compile.
static_assert(!std::is_default_constructible_v<LauncherActions>);
static_assert(!std::is_constructible_v<Action<void()>, std::nullptr_t>);
static_assert(!std::is_default_constructible_v<Action<void()>>);

// Live save: the file is written 200 ms after the first unsaved change, not after the last.
struct LiveSaveStep {
    uint64_t now;
    bool change;  // the player changes an option during this frame
    bool saved;   // the dispatch after this frame writes the file
};

// Uses its own state and actions, so watched still points at the fixture's state. Each step marks
// the settings dirty if asked and runs one dispatch. It then checks that a write happened exactly
// when expected and that the marker cleared.
void run_live_save(const std::vector<LiveSaveStep>& steps, bool game_running)
{
    LauncherState state;
    state.game_running = game_running;
    LauncherActions actions = recording_actions();
    for (const LiveSaveStep& step : steps) {
        calls.clear();
        if (step.change) state.settings_dirty = true;
        dispatch_requests(state, actions, step.now);
        EXPECT_EQ(!calls.empty(), step.saved) << "at " << step.now;
        if (step.saved) EXPECT_FALSE(state.settings_dirty);
    }
}

TEST_F(DispatchTest, LiveSaveWritesOnceTwoHundredMillisecondsAfterTheFirstChange)
{
    // Changes at 1100 and 1199 do not move the deadline: the write comes at 1200, 200 ms after the
    // first change. A change at 2000 starts a fresh wait and is saved at 2200.
    run_live_save({{1000, true, false}, {1100, true, false}, {1199, true, false}, {1200, false, true},
                   {1300, false, false}, {2000, true, false}, {2200, false, true}},
                  true);
}

TEST_F(DispatchTest, LiveSaveOnlyWhileTheGameRuns)
{
    // Without a running game, no background write happens, even 4 s after the change.
    run_live_save({{1000, true, false}, {1500, false, false}, {5000, false, false}}, false);
}
}  // namespace

TEST_F(DispatchTest, WhileTheImageIsCopiedNothingStartsFromItOrReplacesIt)
{
    // Static locals, so the captureless poll below can read them while the test changes them
    // between frames.
    static bool copying = true, finished = false;
    // The poll sets disc_image_copying from copying and returns finished as the install-done
    // result.
    actions.poll_disc_image_install = [](LauncherState& s, uint64_t) {
        note("poll_disc_image_install");
        s.disc_image_copying = copying;
        return finished;
    };
    state.play_requested = state.record_title_requested = state.choose_image_requested = true;
    state.open_logs_requested = true;
    dispatch_requests(state, actions, 7000);
    // While copying, the play, record and choose-image requests are dropped rather than kept, with
    // the wait message timed at 7000. Opening the logs still runs.
    EXPECT_EQ(calls, (std::vector<std::string>{"poll_disc_image_install", "open_logs_folder"}));
    EXPECT_FALSE(state.play_requested || state.record_title_requested || state.choose_image_requested);
    EXPECT_EQ(state.status_text, "Wait until the game image is copied.");
    EXPECT_EQ(state.copy_wait_shown_at, 7000u);

    calls.clear();
    copying = false;
    finished = true;
    state.play_requested = true;
    dispatch_requests(state, actions, 9000);
    // Once the copy finishes, the name refresh and title music come before the new play request,
    // which saves and starts as usual.
    EXPECT_EQ(calls, (std::vector<std::string>{"poll_disc_image_install", "refresh_image_name", "load_title_music",
                                               "start_title_music", "save_settings", "play_game"}));
}
