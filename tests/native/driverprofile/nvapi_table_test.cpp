// Filling the NvAPI table: the order of the interface ids, the required entries and the
// two fall-back pairs.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "driverprofile/nvapi_interface.hpp"

namespace {

// Every id passed to query, in call order, with a 0 pushed for each initialize call so the two can
// be ordered.
std::vector<uint32_t> asked;
// Ids for which query returns null, letting a test make an entry absent.
std::set<uint32_t> missing;
// Status the stub initialize returns; a nonzero value must leave the table not ready.
int initialize_status = 0;
int initialize_calls = 0;

// Stub initialize entry whose marker in asked shows when make_nvapi_table initialises relative to
// its queries.
int initialize()
{
    ++initialize_calls;
    asked.push_back(0);  // marks where the driver was initialised among the queries
    return initialize_status;
}
int any_entry() { return 0; }

void* query(uint32_t id)
{
    asked.push_back(id);
    if (missing.count(id)) return nullptr;
    return id == nvapi_id::initialize ? reinterpret_cast<void*>(initialize) : reinterpret_cast<void*>(any_entry);
}

// The required ids in the order make_nvapi_table asks for them; initialisation comes only after
// the last.
const std::vector<uint32_t> required_in_order = {
    nvapi_id::initialize,       nvapi_id::create_session,           nvapi_id::destroy_session,
    nvapi_id::load_settings,    nvapi_id::save_settings,            nvapi_id::find_application_by_name,
    nvapi_id::find_profile_by_name, nvapi_id::create_profile,       nvapi_id::create_application,
    nvapi_id::get_base_profile};

class NvApiTableFill : public testing::Test {
protected:
    // The state is global, so tests that loop call SetUp again before each pass.
    void SetUp() override
    {
        asked.clear();
        missing.clear();
        initialize_status = 0;
        initialize_calls = 0;
    }
};

// Expected sequence: the ten required ids, the initialise marker, then only the extended get and
// set ids. Both are found, so the plain ids are never asked and stay null.
TEST_F(NvApiTableFill, AsksTheIdsInOrderAndInitialisesBeforeTheGetAndSetPairs)
{
    const NvApiTable table = make_nvapi_table(query);
    std::vector<uint32_t> expected = required_in_order;
    expected.push_back(0);
    expected.push_back(nvapi_id::get_setting_ex);
    expected.push_back(nvapi_id::set_setting_ex);
    EXPECT_EQ(asked, expected);
    EXPECT_TRUE(table.ready);
    EXPECT_NE(table.get_setting_ex, nullptr);
    EXPECT_EQ(table.get_setting, nullptr);
    EXPECT_NE(table.set_setting_ex, nullptr);
    EXPECT_EQ(table.set_setting, nullptr);
    EXPECT_EQ(initialize_calls, 1);
}

// With destroy_session missing (i = 2), asked holds exactly the first three ids and initialize
// never runs, since it comes after every required id.
TEST_F(NvApiTableFill, EachMissingRequiredEntryStopsTheLoadThere)
{
    for (size_t i = 0; i < required_in_order.size(); ++i) {
        SetUp();
        missing = {required_in_order[i]};
        const NvApiTable table = make_nvapi_table(query);
        EXPECT_FALSE(table.ready) << std::hex << required_in_order[i];
        EXPECT_EQ(asked, std::vector<uint32_t>(required_in_order.begin(), required_in_order.begin() + i + 1));
        EXPECT_EQ(initialize_calls, 0);
    }
}

TEST_F(NvApiTableFill, AFailedInitialisationLeavesTheTableNotReady)
{
    initialize_status = -6;
    const NvApiTable table = make_nvapi_table(query);
    EXPECT_FALSE(table.ready);
    // The initialise marker is the last record, so no get or set id is queried after the failure.
    EXPECT_EQ(asked.back(), 0u) << "nothing is asked after a failed initialisation";
}

// Each row gives the missing ids, then the expected ready flag and which of the four entries end
// non-null. A missing extended entry is replaced by its plain twin. A missing get pair leaves all
// four null, while a missing set pair still leaves the extended get in place.
TEST_F(NvApiTableFill, FallBackPairs)
{
    struct Case {
        std::set<uint32_t> missing;
        bool ready;
        bool get_ex, get_plain, set_ex, set_plain;
    };
    using namespace nvapi_id;
    const Case cases[] = {
        {{get_setting_ex, set_setting_ex}, true, false, true, false, true},
        {{get_setting_ex}, true, false, true, true, false},
        {{set_setting_ex}, true, true, false, false, true},
        {{get_setting_ex, get_setting}, false, false, false, false, false},
        {{set_setting_ex, set_setting}, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        SetUp();
        missing = c.missing;
        const NvApiTable table = make_nvapi_table(query);
        EXPECT_EQ(table.ready, c.ready);
        EXPECT_EQ(table.get_setting_ex != nullptr, c.get_ex);
        EXPECT_EQ(table.get_setting != nullptr, c.get_plain);
        EXPECT_EQ(table.set_setting_ex != nullptr, c.set_ex);
        EXPECT_EQ(table.set_setting != nullptr, c.set_plain);
    }
}

// A null query function yields a table that is not ready.
TEST_F(NvApiTableFill, NoLibraryIsNotReady) { EXPECT_FALSE(make_nvapi_table(nullptr).ready); }

}  // namespace
