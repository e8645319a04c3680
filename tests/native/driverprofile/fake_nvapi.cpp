/*
 * Implements the driver settings calls as plain functions over one global World, so profile code
 * can be driven without a driver. Each call records its name in world.calls and returns either the
 * status set in world.refuse for that name or success. Profiles live in world.session;
 * load_settings copies world.saved over it and save_settings copies it back, so only saved changes
 * survive a reload. table() hands the functions out, and reset() clears all state.
 */
#include "fake_nvapi.hpp"

#include <cstdio>

namespace fake_nvapi {

// Shared by every call and by tests, which configure and inspect it directly.
World world;
std::vector<std::string> logged;

// A fresh store starts with the base profile at index 0, which get_base_profile hands out.
Store::Store() { profiles.push_back(Profile{u"Base Profile", {}, {}}); }

Profile* Store::find(const std::u16string& name)
{
    for (Profile& profile : profiles)
        if (profile.name == name) return &profile;
    return nullptr;
}

namespace {
// This is the one session handle given out, and destroy_session counts down only for this value.
NvDrsSessionHandle the_session = reinterpret_cast<NvDrsSessionHandle>(0x5e55);

// Profile handles are index + 1, so no valid handle is zero. profile_of reverses this and returns
// null for zero or past-the-end handles.
NvDrsProfileHandle handle_of(size_t index) { return reinterpret_cast<NvDrsProfileHandle>(index + 1); }
Profile* profile_of(NvDrsProfileHandle handle)
{
    const size_t index = reinterpret_cast<size_t>(handle);
    return index >= 1 && index <= world.session.profiles.size() ? &world.session.profiles[index - 1] : nullptr;
}

int step(const std::string& name)
{
    // The name is recorded even when refused, and a refused call returns before changing anything.
    world.calls.push_back(name);
    const auto refused = world.refuse.find(name);
    return refused == world.refuse.end() ? nvapi_ok : refused->second;
}

std::u16string text(const char16_t* name)
{
    std::u16string out;
    for (; *name; ++name) out += *name;
    return out;
}

int initialize() { return step("Initialize"); }
int create_session(NvDrsSessionHandle* session)
{
    if (const int status = step("CreateSession")) return status;
    *session = the_session;
    ++world.open_sessions;
    return nvapi_ok;
}
int destroy_session(NvDrsSessionHandle session)
{
    // This call skips step, so it cannot be refused and always succeeds.
    world.calls.push_back("DestroySession");
    if (session == the_session) --world.open_sessions;
    return nvapi_ok;
}
int load_settings(NvDrsSessionHandle)
{
    if (const int status = step("LoadSettings")) return status;
    world.session = world.saved;
    return nvapi_ok;
}
int save_settings(NvDrsSessionHandle)
{
    if (const int status = step("SaveSettings")) return status;
    world.saved = world.session;
    return nvapi_ok;
}
int find_application_by_name(NvDrsSessionHandle, const char16_t* name, NvDrsProfileHandle* profile,
                             NvDrsApplication* application)
{
    // The caller must pass the current structure version and an empty app name. Otherwise -9 comes
    // back before the call is even recorded.
    if (application->version != nvdrs_application_version || application->app_name[0] != 0) return -9;
    if (const int status = step("FindApplicationByName")) return status;
    for (size_t i = 0; i < world.session.profiles.size(); ++i)
        for (const auto& app : world.session.profiles[i].apps)
            if (app == text(name)) {
                *profile = handle_of(i);
                return nvapi_ok;
            }
    // When no profile lists the exact name, the result is -166.
    return -166;
}
int find_profile_by_name(NvDrsSessionHandle, const char16_t* name, NvDrsProfileHandle* profile)
{
    if (const int status = step("FindProfileByName")) return status;
    for (size_t i = 0; i < world.session.profiles.size(); ++i)
        if (world.session.profiles[i].name == text(name)) {
            *profile = handle_of(i);
            return nvapi_ok;
        }
    return -163;
}
int create_profile(NvDrsSessionHandle, NvDrsProfile* info, NvDrsProfileHandle* profile)
{
    if (info->version != nvdrs_profile_version) return -9;
    if (const int status = step("CreateProfile")) return status;
    world.session.profiles.push_back(Profile{text(info->profile_name), {}, {}});
    *profile = handle_of(world.session.profiles.size() - 1);
    return nvapi_ok;
}
int create_application(NvDrsSessionHandle, NvDrsProfileHandle profile, NvDrsApplication* application)
{
    if (application->version != nvdrs_application_version || !profile_of(profile)) return -9;
    if (const int status = step("CreateApplication")) return status;
    profile_of(profile)->apps.push_back(text(application->app_name));
    return nvapi_ok;
}
int get_base_profile(NvDrsSessionHandle, NvDrsProfileHandle* profile)
{
    if (const int status = step("GetBaseProfile")) return status;
    *profile = handle_of(0);
    return nvapi_ok;
}
int get(const char* name, NvDrsProfileHandle profile, uint32_t id, NvDrsSetting* setting)
{
    // Version and handle are checked before the call is recorded, and an unknown setting id
    // returns -160 after it.
    if (setting->version != nvdrs_setting_version || !profile_of(profile)) return -9;
    if (const int status = step(name)) return status;
    const auto found = profile_of(profile)->settings.find(id);
    if (found == profile_of(profile)->settings.end()) return -160;
    setting->setting_id = id;
    setting->current_value = found->second;
    return nvapi_ok;
}
int get_setting_ex(NvDrsSessionHandle, NvDrsProfileHandle profile, uint32_t id, NvDrsSetting* setting, uint32_t* flags)
{
    // The flags pointer must be given and hold 0.
    if (!flags || *flags != 0) return -5;
    return get("GetSettingEx", profile, id, setting);
}
int get_setting(NvDrsSessionHandle, NvDrsProfileHandle profile, uint32_t id, NvDrsSetting* setting)
{
    return get("GetSetting", profile, id, setting);
}
int set(const char* name, NvDrsProfileHandle profile, NvDrsSetting* setting)
{
    // Only setting_type 0 is accepted.
    if (setting->version != nvdrs_setting_version || setting->setting_type != 0 || !profile_of(profile)) return -9;
    char full[64];
    // The recorded name keeps the Ex or plain prefix with the id as eight hex digits. The refusal
    // key always uses SetSetting, so one refusal stops both variants.
    std::snprintf(full, sizeof full, "%s %08X", name, unsigned(setting->setting_id));
    world.calls.push_back(full);
    std::snprintf(full, sizeof full, "SetSetting %08X", unsigned(setting->setting_id));
    const auto refused = world.refuse.find(full);
    if (refused != world.refuse.end()) return refused->second;
    // Writing replaces any earlier value for the id.
    profile_of(profile)->settings[setting->setting_id] = setting->current_value;
    return nvapi_ok;
}
int set_setting_ex(NvDrsSessionHandle, NvDrsProfileHandle profile, NvDrsSetting* setting, uint32_t a, uint32_t b)
{
    if (a || b) return -5;
    return set("SetSettingEx", profile, setting);
}
int set_setting(NvDrsSessionHandle, NvDrsProfileHandle profile, NvDrsSetting* setting)
{
    return set("SetSetting", profile, setting);
}
}  // namespace

void reset()
{
    // Restores a default World and empties the log, since the global state otherwise carries over
    // from one test to the next.
    world = World{};
    logged.clear();
}

NvApiTable table(bool extended)
{
    NvApiTable t;
    t.ready = true;
    t.initialize = initialize;
    t.create_session = create_session;
    t.destroy_session = destroy_session;
    t.load_settings = load_settings;
    t.save_settings = save_settings;
    t.find_application_by_name = find_application_by_name;
    t.find_profile_by_name = find_profile_by_name;
    t.create_profile = create_profile;
    t.create_application = create_application;
    t.get_base_profile = get_base_profile;
    // Either the Ex pair or the plain get and set pair is filled, never both, so the code that
    // takes the table must work with whichever pair it gets.
    if (extended) {
        t.get_setting_ex = get_setting_ex;
        t.set_setting_ex = set_setting_ex;
    } else {
        t.get_setting = get_setting;
        t.set_setting = set_setting;
    }
    return t;
}

// Each entry reads label, colon, then the status.
void record_log(const char* label, int status) { logged.push_back(std::string(label) + ": " + std::to_string(status)); }

}  // namespace fake_nvapi
