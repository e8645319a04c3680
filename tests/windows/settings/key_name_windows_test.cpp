// Names of key codes as the bindings list shows them, from the keyboard layout of the
// machine (a US layout under the test harness).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gamefiles/paths.hpp"
#include "settings/key_name.hpp"

namespace {

// The layout's own name of a scan code, with or without the extended-key bit.
std::string layout_name(unsigned scan_code, bool extended)
{
    wchar_t name[64] = {};
    const LONG lparam = LONG((scan_code & 0xFF) << 16) | (extended ? LONG(1) << 24 : 0);
    const int length = GetKeyNameTextW(lparam, name, 64);
    return length > 0 ? to_utf8(std::wstring(name, size_t(length))) : std::string();
}

TEST(KeyName, FixedNamesDoNotAskTheLayout)
{
    // The fixed table itself is checked natively; here the layout must never override it.
    int fixed = 0;
    for (unsigned vk = 1; vk <= 0xFF; ++vk) {
        if (const char* name = fixed_key_name(uint16_t(vk))) {
            EXPECT_EQ(key_name(uint16_t(vk)), name) << vk;
            ++fixed;
        }
    }
    EXPECT_EQ(fixed, 12);
    // The words a player reads, whatever the layout would call these keys.
    const struct { uint16_t vk; const char* name; } words[] = {
        {0x01, "Mouse 1"}, {0x04, "Mouse 3"}, {0x06, "Mouse 5"}, {0x1B, "Esc"},
        {0xA0, "Left Shift"}, {0xA3, "Right Ctrl"}, {0xA4, "Left Alt"}, {0xA5, "Right Alt"},
    };
    for (const auto& word : words) EXPECT_EQ(key_name(word.vk), word.name) << word.vk;
}

TEST(KeyName, LayoutNamesKeysAndTheCursorBlockIsNotTheNumericPad)
{
    // Windows and Wine word a few names differently (Wine uses the X server's key names).
    const struct {
        uint16_t vk;
        std::vector<std::string> names;
        bool cursor_block;
    } rows[] = {
        {VK_RETURN, {"Enter", "Return"}, false},
        {VK_SPACE, {"Space", "space"}, false},
        {VK_F5, {"F5"}, false},
        {'A', {"A"}, false},
        {VK_UP, {"Up"}, true},
        {VK_DOWN, {"Down"}, true},
        {VK_LEFT, {"Left"}, true},
        {VK_RIGHT, {"Right"}, true},
        {VK_INSERT, {"Insert"}, true},
        {VK_DELETE, {"Delete"}, true},
    };
    for (const auto& row : rows) {
        const std::string name = key_name(row.vk);
        EXPECT_NE(std::find(row.names.begin(), row.names.end(), name), row.names.end())
            << row.vk << " is named '" << name << "'";
        if (row.cursor_block) {
            // The same scan code without the extended bit is the numeric-pad key.
            const unsigned scan = MapVirtualKeyW(row.vk, MAPVK_VK_TO_VSC_EX);
            EXPECT_EQ(name, layout_name(scan, true)) << row.vk;
            EXPECT_NE(name, layout_name(scan, false)) << row.vk;
        }
    }
}

TEST(KeyName, CodeTheLayoutCannotNameIsShownByNumber)
{
    // 0xE8 and 0x07 are unassigned; 0x141 cannot be a key at all but may come from the file.
    EXPECT_EQ(key_name(0xE8), "Key 232");
    EXPECT_EQ(key_name(0x07), "Key 7");
    EXPECT_EQ(key_name(0x141), "Key 321");
    EXPECT_EQ(key_name(0xFFFF), "Key 65535");
}

}  // namespace
