// NvAPI as the launcher reaches it: nothing is linked, every entry point is asked of
// nvapi_QueryInterface by its 32-bit interface id. The records are NvAPI's published
// layouts, written out here field by field; the version words encode their sizes.
#pragma once

#include <cstdint>

constexpr int nvapi_ok = 0;
constexpr int nvapi_invalid_user_privilege = -137;

// Interface ids, in the order the table is filled.
namespace nvapi_id {
constexpr uint32_t initialize = 0x0150E828;
constexpr uint32_t create_session = 0x0694D52E;
constexpr uint32_t destroy_session = 0xDAD9CFF8;
constexpr uint32_t load_settings = 0x375DBD6B;
constexpr uint32_t save_settings = 0xFCBC7E14;
constexpr uint32_t find_application_by_name = 0xEEE566B2;
constexpr uint32_t find_profile_by_name = 0x7E4A9A0B;
constexpr uint32_t create_profile = 0xCC176068;
constexpr uint32_t create_application = 0x4347A9DE;
constexpr uint32_t get_base_profile = 0xDA8466A0;
constexpr uint32_t get_setting_ex = 0xEA99498D;  // preferred over get_setting
constexpr uint32_t get_setting = 0x73BF8338;
constexpr uint32_t set_setting_ex = 0x8A2CF5F5;  // preferred over set_setting
constexpr uint32_t set_setting = 0x577DD202;
}  // namespace nvapi_id

constexpr int nvapi_string_length = 2048;  // UTF-16 units of an NvAPI name

struct NvDrsApplication {  // version 4
    uint32_t version;
    uint32_t is_predefined;
    char16_t app_name[nvapi_string_length];
    char16_t user_friendly_name[nvapi_string_length];
    char16_t launcher[nvapi_string_length];
    char16_t file_in_folder[nvapi_string_length];
    uint32_t flags;
    char16_t command_line[nvapi_string_length];
};

struct NvDrsProfile {  // version 1
    uint32_t version;
    char16_t profile_name[nvapi_string_length];
    uint32_t gpu_support;
    uint32_t is_predefined;
    uint32_t num_of_apps;
    uint32_t num_of_settings;
};

constexpr int nvapi_binary_setting_length = 4096;

struct NvDrsSetting {  // version 1
    uint32_t version;
    char16_t setting_name[nvapi_string_length];
    uint32_t setting_id;
    uint32_t setting_type;  // 0: a 32-bit word
    uint32_t setting_location;
    uint32_t is_current_predefined;
    uint32_t is_predefined_valid;
    uint32_t predefined_value;  // first word of a value union as long as a binary setting
    uint8_t predefined_rest[nvapi_binary_setting_length];
    uint32_t current_value;
    uint8_t current_rest[nvapi_binary_setting_length];
};

constexpr uint32_t nvapi_struct_version(uint32_t size, uint32_t version) { return size | (version << 16); }
constexpr uint32_t nvdrs_application_version = nvapi_struct_version(sizeof(NvDrsApplication), 4);
constexpr uint32_t nvdrs_profile_version = nvapi_struct_version(sizeof(NvDrsProfile), 1);
constexpr uint32_t nvdrs_setting_version = nvapi_struct_version(sizeof(NvDrsSetting), 1);
static_assert(nvdrs_application_version == 0x4500C);
static_assert(nvdrs_profile_version == 0x11014);
static_assert(nvdrs_setting_version == 0x13020);

struct NvDrsSessionOpaque;
struct NvDrsProfileOpaque;
using NvDrsSessionHandle = NvDrsSessionOpaque*;
using NvDrsProfileHandle = NvDrsProfileOpaque*;

using NvApiQueryInterface = void* (*)(uint32_t id);

struct NvApiTable {
    bool ready = false;
    int (*initialize)() = nullptr;
    int (*create_session)(NvDrsSessionHandle*) = nullptr;
    int (*destroy_session)(NvDrsSessionHandle) = nullptr;
    int (*load_settings)(NvDrsSessionHandle) = nullptr;
    int (*save_settings)(NvDrsSessionHandle) = nullptr;
    int (*find_application_by_name)(NvDrsSessionHandle, const char16_t* name, NvDrsProfileHandle*,
                                    NvDrsApplication*) = nullptr;
    int (*find_profile_by_name)(NvDrsSessionHandle, const char16_t* name, NvDrsProfileHandle*) = nullptr;
    int (*create_profile)(NvDrsSessionHandle, NvDrsProfile*, NvDrsProfileHandle*) = nullptr;
    int (*create_application)(NvDrsSessionHandle, NvDrsProfileHandle, NvDrsApplication*) = nullptr;
    int (*get_base_profile)(NvDrsSessionHandle, NvDrsProfileHandle*) = nullptr;
    // Exactly one of each pair is filled in a ready table.
    int (*get_setting_ex)(NvDrsSessionHandle, NvDrsProfileHandle, uint32_t id, NvDrsSetting*, uint32_t* flags) = nullptr;
    int (*get_setting)(NvDrsSessionHandle, NvDrsProfileHandle, uint32_t id, NvDrsSetting*) = nullptr;
    int (*set_setting_ex)(NvDrsSessionHandle, NvDrsProfileHandle, NvDrsSetting*, uint32_t, uint32_t) = nullptr;
    int (*set_setting)(NvDrsSessionHandle, NvDrsProfileHandle, NvDrsSetting*) = nullptr;
};

// Fills the table through `query` (null: no library). Ready only when every required entry
// is there, the driver initialised, and one entry of each get/set pair exists.
NvApiTable make_nvapi_table(NvApiQueryInterface query);

// --- Windows only -------------------------------------------------------------------------

// The process's table: nvapi64.dll is loaded from the system folder by the first caller,
// once; a caller on another thread meanwhile waits for that load. The library stays loaded.
const NvApiTable& nvapi_table();
