// The profile log's line format and the detail the status line quotes from it.
#include <gtest/gtest.h>

#include "driverprofile/profile_log.hpp"

namespace {

// Date and time, two spaces, label, colon and status, then " (administrator)" when the last
// argument is true, ending in CR LF.
TEST(ProfileLog, LineFormat)
{
    const LogTime time{2026, 3, 7, 9, 5, 1};
    EXPECT_EQ(format_profile_log_line(time, "SetSetting Smooth Motion", -137, false),
              "2026-03-07 09:05:01  SetSetting Smooth Motion: -137\r\n");
    EXPECT_EQ(format_profile_log_line(time, "Smooth Motion on", 0, true),
              "2026-03-07 09:05:01  Smooth Motion on: 0 (administrator)\r\n");
}

// Feeds text to LastLogLine in pieces of `chunk` characters, so lines split across feeds are
// exercised; each case runs with pieces of 3 and of 1000.
std::string detail_of(const std::string& text, size_t chunk = 3)
{
    LastLogLine last;
    for (size_t at = 0; at < text.size(); at += chunk) last.feed(std::string_view(text).substr(at, chunk));
    return last.detail();
}

// Blank trailing lines are skipped and trailing spaces and CRs are stripped. A line longer than 21
// characters loses its first 21, the length of a time stamp and its two spaces, so 22 digits leave
// "2" while 21 stay whole. An empty remainder gives "no reason given".
TEST(ProfileLog, DetailIsTheLastLineWithoutItsTimeStamp)
{
    struct Case {
        const char* text;
        const char* detail;
    };
    const Case cases[] = {
        {"2026-03-07 09:05:01  SetSetting Smooth Motion: -137\r\n"
         "2026-03-07 09:05:02  SetSetting Smooth Motion: -5 (administrator)\r\n",
         "SetSetting Smooth Motion: -5 (administrator)"},
        {"2026-03-07 09:05:01  SaveSettings: -3\r\n\r\n\n", "SaveSettings: -3"},
        {"2026-03-07 09:05:01  SaveSettings: -3", "SaveSettings: -3"},  // no final line feed
        {"2026-03-07 09:05:01  SaveSettings: -3   \r\r\n", "SaveSettings: -3"},
        {"short line\n", "short line"},
        {"123456789012345678901\n", "123456789012345678901"},  // 21 characters stay whole
        {"1234567890123456789012\n", "2"},
        {"2026-03-07 09:05:01     \r\n", "no reason given"},
        {"", "no reason given"},
        {"\r\n\n\r\n", "no reason given"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detail_of(c.text), c.detail) << c.text;
        EXPECT_EQ(detail_of(c.text, 1000), c.detail) << c.text;
    }
}

// A 100000-character line, fed in 4096-character pieces, still yields a detail under 2000
// characters.
TEST(ProfileLog, AnOverlongLineIsCut)
{
    const std::string text = "2026-03-07 09:05:01  " + std::string(100000, 'x') + "\n";
    EXPECT_LT(detail_of(text, 4096).size(), 2000u);
}

}  // namespace
