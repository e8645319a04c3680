// The Smooth Motion sync and the handling of a profile job's result, driven through the
// per-frame dispatch as the main loop runs them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driverprofile/profile_job.hpp"
#include "shell/dispatch.hpp"
#include "shell/launcher_state.hpp"

namespace {

// Target of each job start_job was asked for: true to turn Smooth Motion on, false to turn it off.
std::vector<bool> started;  // targets of the jobs started
// The next result take_profile_result hands out. -1 means no result yet, and std::exchange puts -1
// back so each result is taken only once.
int pending = -1;

void start_job(bool target) { started.push_back(target); }
// Stands for the log line the status text quotes on a refusal; the expected texts below embed it.
std::string detail() { return "SetSetting Smooth Motion: -5 (administrator)"; }

// The profile's three steps as the launcher wires them; every other subsystem is idle.
LauncherActions actions()
{
    // Only the three profile steps do real work. Every other action returns a value that leaves
    // its subsystem idle, so a frame exercises the profile handling alone.
    return {
        .take_profile_result = [] { return std::exchange(pending, -1); },
        .apply_profile_result = [](LauncherState& s, int r) { apply_profile_result(s, r, detail); },
        .sync_smooth_motion = [](LauncherState& s) { sync_smooth_motion(s, start_job); },
        .save_settings = [](const Settings&) { return std::string(); },
        .save_settings_in_background = [](const Settings&) {},
        .take_background_save_result = [] { return std::optional<std::string>(); },
        .start_with_previous_settings = [](const std::string&) { return false; },
        .play_game = [](LauncherState&) {},
        .focus_game = [](LauncherState&) {},
        .record_title = [](LauncherState&) {},
        .install_disc_image = [](LauncherState&) {},
        .poll_disc_image_install = [](LauncherState&, uint64_t) { return false; },
        .refresh_image_name = [](LauncherState&) {},
        .install_vkd3d = [](LauncherState&) {},
        .open_logs_folder = [] {},
        .open_game_folder = [] {},
        .remove_title_background = [](LauncherState&) {},
        .title_music_loaded = [] { return true; },
        .load_title_music = [](LauncherState&) {},
        .start_title_music = [](LauncherState&) {},
    };
}

class ProfileJob : public testing::Test {
protected:
    LauncherState state;
    // Tests also call SetUp between loop passes, so it resets the globals as well as the state
    // fields.
    void SetUp() override
    {
        started.clear();
        pending = -1;
        // 0 means the driver was read with Smooth Motion off; other tests use -1 for no driver and
        // 1 for on.
        state.smooth_motion_state = 0;  // a driver with Smooth Motion off
        state.driver_smooth_motion_on = false;
    }
    // Runs one main-loop frame of the dispatch with the actions above.
    void frame() { dispatch_requests(state, actions(), 1); }
    // Sets the option and marks the settings dirty, as a change in the options does, so the next
    // frame acts on it.
    void choose(int32_t frame_generation)
    {
        state.settings.frame_generation = frame_generation;
        state.settings_dirty = true;
    }
};

constexpr int32_t smooth = FrameGeneration::SmoothMotion;

// Traces one job each way. The first frame starts a job with target true and shows the turning-on
// text. Result 0 then sets driver_smooth_motion_on and state 1. Choosing Off starts a second job
// with target false.
TEST_F(ProfileJob, ChoosingSmoothMotionStartsOneJob)
{
    choose(smooth);
    frame();
    EXPECT_EQ(started, std::vector<bool>{true});
    EXPECT_TRUE(state.profile_job_busy);
    EXPECT_TRUE(state.profile_job_target);
    EXPECT_EQ(state.status_text, "Turning on NVIDIA Smooth Motion...");
    frame();
    // pending is still -1, so the job stays busy and no second job starts.
    EXPECT_EQ(started.size(), 1u) << "one job at a time";

    pending = 0;
    frame();
    EXPECT_FALSE(state.profile_job_busy);
    EXPECT_TRUE(state.driver_smooth_motion_on);
    EXPECT_EQ(state.smooth_motion_state, 1);
    EXPECT_EQ(state.status_text, "NVIDIA Smooth Motion is on: it starts with the game.");
    EXPECT_EQ(started.size(), 1u);

    choose(FrameGeneration::Off);
    frame();
    EXPECT_EQ(started, (std::vector<bool>{true, false}));
    EXPECT_EQ(state.status_text, "Turning off NVIDIA Smooth Motion...");
    pending = 0;
    frame();
    EXPECT_FALSE(state.driver_smooth_motion_on);
    EXPECT_EQ(state.smooth_motion_state, 0);
    EXPECT_EQ(state.status_text, "NVIDIA Smooth Motion is off.");
}

TEST_F(ProfileJob, NoJobWithoutADriverOrWhenTheDriverAlreadyAgrees)
{
    // With no driver (-1) the choice is kept and recorded as applied, but no job starts.
    state.smooth_motion_state = -1;
    choose(smooth);
    frame();
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(state.settings.frame_generation, smooth) << "the option stays as chosen";
    EXPECT_EQ(state.applied_frame_generation, smooth);

    // Fresh state for the second half: the driver is already on and Smooth Motion is chosen, so
    // the first frame has nothing to do.
    SetUp();
    state = LauncherState{};
    state.smooth_motion_state = 1;
    state.driver_smooth_motion_on = true;
    state.status_text = "Settings saved.";
    choose(smooth);
    frame();
    choose(FrameGeneration::Fsr);  // a change between two values that are not Smooth Motion
    // Even with the driver flag cleared, a change between two values that are not Smooth Motion
    // starts no job.
    state.driver_smooth_motion_on = false;
    frame();
    EXPECT_TRUE(started.empty());
    // No job ran, so the earlier status text is left untouched.
    EXPECT_EQ(state.status_text, "Settings saved.");
}

// Each row gives a result code, the job's target and whether the game runs. Result 0 picks its
// text from target and game_running, and 1 and 2 have texts of their own. 3 and 7 both quote
// detail() with the log's path.
TEST_F(ProfileJob, ResultTexts)
{
    struct Case {
        int result;
        bool target;
        bool game_running;
        const char* text;
    };
    const Case cases[] = {
        {0, true, false, "NVIDIA Smooth Motion is on: it starts with the game."},
        {0, true, true, "NVIDIA Smooth Motion is set: restart the game to start it."},
        {0, false, false, "NVIDIA Smooth Motion is off."},
        {0, false, true, "NVIDIA Smooth Motion is off from the game's next start."},
        {1, true, false, "NVIDIA Smooth Motion needs an NVIDIA GPU and its driver."},
        {2, false, true, "NVIDIA Smooth Motion was not changed: Windows' permission was not given."},
        {3, true, false,
         "NVIDIA's driver refused Smooth Motion: SetSetting Smooth Motion: -5 (administrator) "
         "(logs\\nvidia_profile.log)."},
        {7, false, false,
         "NVIDIA's driver refused Smooth Motion: SetSetting Smooth Motion: -5 (administrator) "
         "(logs\\nvidia_profile.log)."},
    };
    for (const Case& c : cases) {
        LauncherState s;
        s.profile_job_busy = true;
        s.profile_job_target = c.target;
        s.game_running = c.game_running;
        // The driver flag starts opposite the target, so the check below shows it reaches the
        // target only on result 0.
        s.driver_smooth_motion_on = !c.target;
        apply_profile_result(s, c.result, detail);
        EXPECT_EQ(s.status_text, c.text);
        EXPECT_FALSE(s.profile_job_busy);
        EXPECT_EQ(s.driver_smooth_motion_on, c.result == 0 ? c.target : !c.target);
    }
}

// After a turn-on job fails with 1, 2 or 3, the option falls back to Off and is marked dirty. The
// driver stayed off, so no job starts, not even on the following frame.
TEST_F(ProfileJob, ARefusedTurnOnFallsBackToOffWithoutASecondJob)
{
    for (const int result : {1, 2, 3}) {
        SetUp();
        state = LauncherState{};
        state.smooth_motion_state = 0;
        choose(smooth);
        frame();
        // Cleared here so the check below shows that the fall-back itself marks the settings
        // dirty.
        state.settings_dirty = false;
        pending = result;
        frame();
        EXPECT_EQ(state.settings.frame_generation, FrameGeneration::Off);
        EXPECT_TRUE(state.settings_dirty);
        EXPECT_EQ(started.size(), 1u) << "the fall-back starts no job to turn Smooth Motion off";
        frame();
        EXPECT_EQ(started.size(), 1u);
    }
}

TEST_F(ProfileJob, AChangeMadeWhileAJobRunsIsActedOnWhenItsResultArrives)
{
    choose(smooth);
    frame();
    // This change lands while the job is busy, so nothing starts yet. When result 0 arrives, the
    // driver is on but Off is chosen, so a job with target false starts in that same frame.
    choose(FrameGeneration::Off);  // changed back while turning on
    frame();
    EXPECT_EQ(started.size(), 1u);
    pending = 0;
    frame();
    EXPECT_EQ(started, (std::vector<bool>{true, false})) << "the driver is turned off again";
    EXPECT_TRUE(state.profile_job_busy);
    EXPECT_EQ(state.status_text, "Turning off NVIDIA Smooth Motion...");
    pending = 0;
    frame();
    EXPECT_FALSE(state.driver_smooth_motion_on);
    EXPECT_EQ(started.size(), 2u);
}

// Refusal 2 leaves the driver off, which already suits the newer choice Fsr. No fall-back
// overwrites the choice and no job starts.
TEST_F(ProfileJob, AChangeWhileARefusedJobRunsNeedsNoFurtherJob)
{
    choose(smooth);
    frame();
    choose(FrameGeneration::Fsr);
    pending = 2;
    frame();
    EXPECT_EQ(state.settings.frame_generation, FrameGeneration::Fsr) << "no fall-back over the player's new choice";
    EXPECT_EQ(started.size(), 1u) << "the driver is still off, as FSR wants it";
    EXPECT_FALSE(state.profile_job_busy);
}

// The elevated copy reports through its exit code: one that crashed (0xC0000005), was
// ended with -1, returned a code of its own, or whose code cannot be read, gives the
// "other refusal" result, which the dispatch handles like any refusal.
TEST_F(ProfileJob, AnElevatedCopyThatCrashesOrEndsWithAForeignCodeIsARefusal)
{
    // Codes 0 to 3 pass through as results; every other code, and an unreadable one, becomes 3.
    for (const uint32_t code : {0u, 1u, 2u, 3u}) EXPECT_EQ(elevated_copy_result(true, code), int(code));
    for (const uint32_t code : {4u, 259u, 0x7FFFFFFFu, 0x80000000u, 0xC0000005u, 0xC000013Au, 0xFFFFFFFFu})
        EXPECT_EQ(elevated_copy_result(true, code), 3) << std::hex << code;
    EXPECT_EQ(elevated_copy_result(false, 0), 3) << "an unreadable code is no success";

    // Two foreign codes run end to end: busy clears, detail is quoted, the option falls back to
    // Off, and choosing Smooth Motion again starts a new job.
    for (const uint32_t crash : {0xC0000005u, 0xFFFFFFFFu}) {
        SetUp();
        state = LauncherState{};
        state.smooth_motion_state = 0;
        choose(smooth);
        frame();
        ASSERT_TRUE(state.profile_job_busy);
        pending = elevated_copy_result(true, crash);
        frame();
        EXPECT_FALSE(state.profile_job_busy) << "the launcher must not stay busy after a crashed copy";
        EXPECT_EQ(state.status_text,
                  "NVIDIA's driver refused Smooth Motion: SetSetting Smooth Motion: -5 (administrator) "
                  "(logs\\nvidia_profile.log).");
        EXPECT_EQ(state.settings.frame_generation, FrameGeneration::Off);
        choose(smooth);
        frame();
        EXPECT_EQ(started.size(), 2u) << "a later change starts a job again";
    }
}

}  // namespace
