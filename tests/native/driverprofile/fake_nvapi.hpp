// An in-memory driver-settings store behind an NvApiTable, for the logic tests: it records
// every call and refuses the steps a test names.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driverprofile/nvapi_interface.hpp"

namespace fake_nvapi {

struct Profile {
    std::u16string name;
    std::vector<std::u16string> apps;
    std::map<uint32_t, uint32_t> settings;
};

struct Store {
    std::vector<Profile> profiles;  // [0] is the base profile
    Store();
    Profile* find(const std::u16string& name);
};

struct World {
    Store saved;    // the driver's store as saved
    Store session;  // the open session's copy
    std::map<std::string, int> refuse;  // step name -> status ("SetSetting B0CC0875" for one setting)
    std::vector<std::string> calls;
    int open_sessions = 0;
};

extern World world;

void reset();
// A ready table over the fake; `extended` picks the extended get/set entries over the plain.
NvApiTable table(bool extended = true);

// A log callback that records "label: status" in `logged`.
extern std::vector<std::string> logged;
void record_log(const char* label, int status);

}  // namespace fake_nvapi
