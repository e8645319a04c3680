/*
 * Fills an NvAPI function table by asking the query function for each interface id. The ten
 * required entries are taken in order, and the && chain stops at the first missing one. The driver
 * is initialised only after all of them are found, and then one getter and one setter are chosen.
 * Any failure returns the partly filled table with ready still false.
 */
#include "driverprofile/nvapi_interface.hpp"

namespace {
template <typename Fn>
bool take(Fn& slot, NvApiQueryInterface query, uint32_t id)
{
    slot = reinterpret_cast<Fn>(query(id));
    return slot != nullptr;
}
}  // namespace

NvApiTable make_nvapi_table(NvApiQueryInterface query)
{
    NvApiTable table;
    if (!query) return table;
    const bool required = take(table.initialize, query, nvapi_id::initialize) &&
                          take(table.create_session, query, nvapi_id::create_session) &&
                          take(table.destroy_session, query, nvapi_id::destroy_session) &&
                          take(table.load_settings, query, nvapi_id::load_settings) &&
                          take(table.save_settings, query, nvapi_id::save_settings) &&
                          take(table.find_application_by_name, query, nvapi_id::find_application_by_name) &&
                          take(table.find_profile_by_name, query, nvapi_id::find_profile_by_name) &&
                          take(table.create_profile, query, nvapi_id::create_profile) &&
                          take(table.create_application, query, nvapi_id::create_application) &&
                          take(table.get_base_profile, query, nvapi_id::get_base_profile);
    if (!required || table.initialize() != nvapi_ok) return table;
    // Short-circuit: when the _ex entry exists, the plain one is never asked for and stays null,
    // which keeps exactly one of each pair filled.
    if (!take(table.get_setting_ex, query, nvapi_id::get_setting_ex) &&
        !take(table.get_setting, query, nvapi_id::get_setting))
        return table;
    table.ready = take(table.set_setting_ex, query, nvapi_id::set_setting_ex) ||
                  take(table.set_setting, query, nvapi_id::set_setting);
    return table;
}
