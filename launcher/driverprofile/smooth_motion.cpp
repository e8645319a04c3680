/*
 * Reads and writes the game's Smooth Motion setting through the driver-settings function table.
 * Each call opens a SmoothMotionSession, which creates a session and loads the stored settings;
 * the session is destroyed when the call returns. The call then looks up the profile that holds
 * the game's executable. Writing creates or reuses a named profile for the executable when none
 * holds it, sets the values and saves the store last, logging each refused step.
 */
#include "driverprofile/smooth_motion.hpp"

#include <cstddef>

namespace {
template <std::size_t N>
void copy_name(char16_t (&to)[nvapi_string_length], const char16_t (&name)[N])
{
    // N counts the name's terminating null, so the copy carries it; the rest of the field stays as
    // the caller's zero-initialised struct left it.
    static_assert(N <= nvapi_string_length);
    for (std::size_t i = 0; i < N; ++i) to[i] = name[i];
}

int get_setting(const SmoothMotionSession& session, NvDrsProfileHandle profile, uint32_t id, NvDrsSetting& setting)
{
    setting = NvDrsSetting{};
    setting.version = nvdrs_setting_version;
    const NvApiTable& table = session.table;
    // The extended getter is used when the table has it; the flags it returns are not looked at.
    if (table.get_setting_ex) {
        uint32_t flags = 0;
        return table.get_setting_ex(session.handle, profile, id, &setting, &flags);
    }
    return table.get_setting(session.handle, profile, id, &setting);
}

int set_dword(const SmoothMotionSession& session, NvDrsProfileHandle profile, uint32_t id, uint32_t value)
{
    NvDrsSetting setting{};
    setting.version = nvdrs_setting_version;
    setting.setting_id = id;
    setting.setting_type = 0;
    setting.current_value = value;
    const NvApiTable& table = session.table;
    if (table.set_setting_ex) return table.set_setting_ex(session.handle, profile, &setting, 0, 0);
    return table.set_setting(session.handle, profile, &setting);
}

// The profile that holds the game's executable, or null.
NvDrsProfileHandle find_game_profile(const SmoothMotionSession& session)
{
    NvDrsApplication application{};
    application.version = nvdrs_application_version;
    NvDrsProfileHandle profile = nullptr;
    if (session.table.find_application_by_name(session.handle, game_application_name, &profile, &application) != nvapi_ok)
        return nullptr;
    return profile;
}
}  // namespace

SmoothMotionSession::SmoothMotionSession(const NvApiTable& table_) : table(table_)
{
    // After a failed create, the handle is forced back to null, so the destructor destroys
    // nothing.
    if (!table.ready || table.create_session(&handle) != nvapi_ok) {
        handle = nullptr;
        return;
    }
    // A session whose settings fail to load is destroyed at once; callers see only a null handle.
    if (handle && table.load_settings(handle) != nvapi_ok) {
        table.destroy_session(handle);
        handle = nullptr;
    }
}

SmoothMotionSession::~SmoothMotionSession()
{
    if (handle) table.destroy_session(handle);
}

int read_smooth_motion_state(const NvApiTable& table)
{
    const SmoothMotionSession session(table);
    if (!session.handle) return -1;
    NvDrsProfileHandle profile = find_game_profile(session);
    // Without a game profile, the base profile is read; if even that lookup fails, the state is 0
    // (off), not -1.
    if (!profile && table.get_base_profile(session.handle, &profile) != nvapi_ok) return 0;
    NvDrsSetting setting;
    // The bool converts to 1 or 0, so a failed read counts as off.
    return get_setting(session, profile, smooth_motion_setting_id, setting) == nvapi_ok && setting.current_value != 0;
}

ProfileResult set_smooth_motion(const NvApiTable& table, bool on, ProfileLogFn log)
{
    const SmoothMotionSession session(table);
    if (!session.handle) return profile_no_driver;
    NvDrsProfileHandle profile = find_game_profile(session);
    if (!profile) {
        // A profile already stored under the same name is reused rather than created a second
        // time.
        if (table.find_profile_by_name(session.handle, game_profile_name, &profile) != nvapi_ok || !profile) {
            NvDrsProfile info{};
            info.version = nvdrs_profile_version;
            copy_name(info.profile_name, game_profile_name);
            profile = nullptr;
            // Any nonzero status counts as a refusal; it is logged under the step's name and
            // mapped by failure_code.
            if (const int status = table.create_profile(session.handle, &info, &profile)) {
                log("CreateProfile", status);
                return failure_code(status);
            }
        }
        NvDrsApplication application{};
        application.version = nvdrs_application_version;
        copy_name(application.app_name, game_application_name);
        if (const int status = table.create_application(session.handle, profile, &application)) {
            log("CreateApplication", status);
            return failure_code(status);
        }
    }
    if (const int status = set_dword(session, profile, smooth_motion_setting_id, on ? 1 : 0)) {
        log("SetSetting Smooth Motion", status);
        return failure_code(status);
    }
    // The driver decides what the APIs value means; a refusal here leaves Smooth Motion itself set.
    if (on) {
        // Only logged: the save still follows, and the result can still be profile_done.
        if (const int status = set_dword(session, profile, smooth_motion_apis_setting_id, smooth_motion_apis_value))
            log("SetSetting Smooth Motion APIs", status);
    }
    // Nothing reaches the store before this, so a refusal leaves no half-made profile behind.
    if (const int status = table.save_settings(session.handle)) {
        log("SaveSettings", status);
        return failure_code(status);
    }
    // Success is logged as well, so the log records each change and not only refusals.
    log(on ? "Smooth Motion on" : "Smooth Motion off", nvapi_ok);
    return profile_done;
}
