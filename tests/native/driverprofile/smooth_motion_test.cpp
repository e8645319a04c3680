// Reading and setting Smooth Motion over an in-memory driver store: the profile found or
// made, the settings written, the steps logged and the codes of refusals.
#include <gtest/gtest.h>

#include "driverprofile/smooth_motion.hpp"
#include "fake_nvapi.hpp"

namespace {

using fake_nvapi::logged;
using fake_nvapi::world;

constexpr uint32_t smooth = smooth_motion_setting_id;
constexpr uint32_t apis = smooth_motion_apis_setting_id;

// reset empties the fake driver world before each test, and TearDown checks that every session
// opened was closed.
class SmoothMotion : public testing::Test {
protected:
    void SetUp() override { fake_nvapi::reset(); }
    void TearDown() override { EXPECT_EQ(world.open_sessions, 0) << "every session is closed"; }

    // Adds a profile to the saved store that the code under test loads. The returned reference is
    // valid only until the next push_back into profiles.
    fake_nvapi::Profile& add_profile(const std::u16string& name, std::vector<std::u16string> apps = {})
    {
        world.saved.profiles.push_back(fake_nvapi::Profile{name, std::move(apps), {}});
        return world.saved.profiles.back();
    }
    // Counts the profiles of one name, telling a reused profile from a duplicate.
    size_t profiles_named(const std::u16string& name)
    {
        size_t n = 0;
        for (const auto& p : world.saved.profiles) n += p.name == name;
        return n;
    }
};

// Reads from the profile holding Vandrels.exe, and from the base profile at index 0 only when no
// profile holds it. A game profile that lacks the setting reads 0 rather than falling back.
TEST_F(SmoothMotion, ReadsTheGamesProfileOrElseTheBaseProfile)
{
    world.saved.profiles[0].settings[smooth] = 1;
    EXPECT_EQ(read_smooth_motion_state(fake_nvapi::table()), 1) << "no profile holds the game: the base profile";

    add_profile(u"Elsewhere", {u"Vandrels.exe"});
    EXPECT_EQ(read_smooth_motion_state(fake_nvapi::table()), 0) << "the game's profile lacks the setting";

    world.saved.profiles[1].settings[smooth] = 1;
    world.saved.profiles[0].settings[smooth] = 0;
    EXPECT_EQ(read_smooth_motion_state(fake_nvapi::table(false)), 1);
    // table(false) gives the plain entries and table(true) the extended ones; the second-last
    // recorded call shows which get entry was used.
    EXPECT_EQ(world.calls[world.calls.size() - 2], "GetSetting");

    world.saved.profiles[1].settings[smooth] = 0;
    EXPECT_EQ(read_smooth_motion_state(fake_nvapi::table(true)), 0);
    EXPECT_EQ(world.calls[world.calls.size() - 2], "GetSettingEx");
    EXPECT_TRUE(logged.empty()) << "reading logs nothing";
}

// A refused GetBaseProfile reads 0, while a refused LoadSettings or CreateSession reads -1. A
// default NvApiTable, which is not ready, reads -1, and setting through it returns
// profile_no_driver without logging.
TEST_F(SmoothMotion, ReadFailures)
{
    world.refuse["GetBaseProfile"] = -3;
    world.saved.profiles[0].settings[smooth] = 1;
    EXPECT_EQ(read_smooth_motion_state(fake_nvapi::table()), 0);

    fake_nvapi::reset();
    world.refuse["LoadSettings"] = -3;
    EXPECT_EQ(read_smooth_motion_state(fake_nvapi::table()), -1);

    fake_nvapi::reset();
    world.refuse["CreateSession"] = -3;
    EXPECT_EQ(read_smooth_motion_state(fake_nvapi::table()), -1);

    EXPECT_EQ(read_smooth_motion_state(NvApiTable{}), -1) << "no driver";
    EXPECT_EQ(set_smooth_motion(NvApiTable{}, true, fake_nvapi::record_log), profile_no_driver);
    EXPECT_TRUE(logged.empty()) << "nothing is logged without a driver";
}

// With no game profile, turning on creates "The Vandrels (PC port)" holding Vandrels.exe, with the
// Smooth Motion setting at 1 and the APIs setting at 7, and logs one success line. Turning off
// then reuses that same profile.
TEST_F(SmoothMotion, TurningOnMakesTheGamesProfileOnce)
{
    EXPECT_EQ(set_smooth_motion(fake_nvapi::table(), true, fake_nvapi::record_log), profile_done);
    fake_nvapi::Profile* made = world.saved.find(u"The Vandrels (PC port)");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->apps, std::vector<std::u16string>{u"Vandrels.exe"});
    EXPECT_EQ(made->settings[smooth], 1u);
    EXPECT_EQ(made->settings[apis], 7u);
    EXPECT_EQ(logged, std::vector<std::string>{"Smooth Motion on: 0"});
    EXPECT_EQ(read_smooth_motion_state(fake_nvapi::table()), 1);

    EXPECT_EQ(set_smooth_motion(fake_nvapi::table(), false, fake_nvapi::record_log), profile_done);
    EXPECT_EQ(profiles_named(u"The Vandrels (PC port)"), 1u);
    EXPECT_EQ(world.saved.find(u"The Vandrels (PC port)")->settings[smooth], 0u);
    EXPECT_EQ(world.saved.find(u"The Vandrels (PC port)")->settings[apis], 7u) << "turning off leaves the APIs setting";
    EXPECT_EQ(logged.back(), "Smooth Motion off: 0");
}

// An existing profile of the game's name, which has no application yet, gets Vandrels.exe added
// and is used; CreateProfile is never called.
TEST_F(SmoothMotion, AnExistingProfileOfTheGamesNameTakesTheGame)
{
    add_profile(u"The Vandrels (PC port)");
    EXPECT_EQ(set_smooth_motion(fake_nvapi::table(false), true, fake_nvapi::record_log), profile_done);
    EXPECT_EQ(profiles_named(u"The Vandrels (PC port)"), 1u);
    EXPECT_EQ(world.saved.find(u"The Vandrels (PC port)")->apps, std::vector<std::u16string>{u"Vandrels.exe"});
    for (const std::string& call : world.calls) EXPECT_NE(call, "CreateProfile");
    EXPECT_EQ(world.saved.find(u"The Vandrels (PC port)")->settings[smooth], 1u);
}

// When another profile already holds the game, the setting is written there and no game-named
// profile is made. The APIs value that profile held, 3, is kept.
TEST_F(SmoothMotion, AGameInAnotherProfileIsSetThere)
{
    fake_nvapi::Profile& other = add_profile(u"Player's own", {u"Vandrels.exe"});
    other.settings[apis] = 3;
    EXPECT_EQ(set_smooth_motion(fake_nvapi::table(), false, fake_nvapi::record_log), profile_done);
    EXPECT_EQ(world.saved.find(u"The Vandrels (PC port)"), nullptr);
    EXPECT_EQ(world.saved.find(u"Player's own")->settings[smooth], 0u);
    EXPECT_EQ(world.saved.find(u"Player's own")->settings[apis], 3u);
}

// The fake records each set call as the entry name and the setting id. Turning on through the
// extended entry writes both settings, and turning off through the plain entry writes the Smooth
// Motion one.
TEST_F(SmoothMotion, ExtendedAndPlainEntries)
{
    ASSERT_EQ(set_smooth_motion(fake_nvapi::table(true), true, fake_nvapi::record_log), profile_done);
    EXPECT_NE(std::find(world.calls.begin(), world.calls.end(), "SetSettingEx B0D384C0"), world.calls.end());
    EXPECT_NE(std::find(world.calls.begin(), world.calls.end(), "SetSettingEx B0CC0875"), world.calls.end());
    world.calls.clear();
    ASSERT_EQ(set_smooth_motion(fake_nvapi::table(false), false, fake_nvapi::record_log), profile_done);
    EXPECT_NE(std::find(world.calls.begin(), world.calls.end(), "SetSetting B0D384C0"), world.calls.end());
}

// Each row refuses one step. Only that step's label and code are logged, and -137 gives
// profile_no_permission while the other codes give profile_refused. The one row with an existing
// profile reaches CreateApplication without creating a profile.
TEST_F(SmoothMotion, EachRefusedStepLogsItsLabelAndGivesItsCode)
{
    struct Case {
        const char* step;
        int status;
        bool game_profile_exists;
        const char* logged;
        ProfileResult result;
    };
    const Case cases[] = {
        {"CreateProfile", -137, false, "CreateProfile: -137", profile_no_permission},
        {"CreateProfile", -5, false, "CreateProfile: -5", profile_refused},
        {"CreateApplication", -137, true, "CreateApplication: -137", profile_no_permission},
        {"CreateApplication", -165, false, "CreateApplication: -165", profile_refused},
        {"SetSetting B0D384C0", -137, false, "SetSetting Smooth Motion: -137", profile_no_permission},
        {"SetSetting B0D384C0", -5, false, "SetSetting Smooth Motion: -5", profile_refused},
        {"SaveSettings", -137, false, "SaveSettings: -137", profile_no_permission},
        {"SaveSettings", -1, false, "SaveSettings: -1", profile_refused},
    };
    for (const Case& c : cases) {
        fake_nvapi::reset();
        if (c.game_profile_exists) add_profile(u"The Vandrels (PC port)");
        world.refuse[c.step] = c.status;
        const size_t profiles_before = world.saved.profiles.size();
        EXPECT_EQ(set_smooth_motion(fake_nvapi::table(), true, fake_nvapi::record_log), c.result) << c.logged;
        EXPECT_EQ(logged, std::vector<std::string>{c.logged});
        // A profile created in the session before the refusal never reaches the saved store.
        EXPECT_EQ(world.saved.profiles.size(), profiles_before) << "nothing is saved after a refusal";
        EXPECT_EQ(world.open_sessions, 0);
    }
}

// A refused write of the APIs setting is logged but does not stop the change. Smooth Motion is
// still saved and the result is profile_done, with no APIs value stored.
TEST_F(SmoothMotion, ARefusedApisSettingIsLoggedAndTheChangeStillSaved)
{
    world.refuse["SetSetting B0CC0875"] = -5;
    EXPECT_EQ(set_smooth_motion(fake_nvapi::table(), true, fake_nvapi::record_log), profile_done);
    EXPECT_EQ(logged, (std::vector<std::string>{"SetSetting Smooth Motion APIs: -5", "Smooth Motion on: 0"}));
    EXPECT_EQ(world.saved.find(u"The Vandrels (PC port)")->settings[smooth], 1u);
    EXPECT_EQ(world.saved.find(u"The Vandrels (PC port)")->settings.count(apis), 0u);
}

}  // namespace
