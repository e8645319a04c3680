// The helper mode's switch is read as a whole argument of the command line.
#include <gtest/gtest.h>

#include "driverprofile/smooth_motion_helper.hpp"

namespace {

// Each case is a whole command line. The expected value is 1 when an argument after the program
// name is exactly --smooth-motion=on, and 0 when that argument carries the switch with any other
// value, upper case included. It is -1 when no argument does, even when the switch text sits
// inside the program path.
TEST(HelperSwitch, OnlyAWholeArgumentCountsAndOnlyOnMeansOn)
{
    struct Case {
        const wchar_t* command_line;
        int expected;
    };
    const Case cases[] = {
        {L"\"C:\\Games\\The Vandrels\\VandrelsLauncher.exe\" --smooth-motion=on", 1},
        {L"\"C:\\Games\\The Vandrels\\VandrelsLauncher.exe\" --smooth-motion=off", 0},
        {L"VandrelsLauncher.exe --smooth-motion=off", 0},
        {L"VandrelsLauncher.exe   --smooth-motion=on  ", 1},
        {L"VandrelsLauncher.exe \"--smooth-motion=on\"", 1},
        {L"\"C:\\Games\\mode=on\\VandrelsLauncher.exe\" --smooth-motion=off", 0},
        {L"\"C:\\Games\\x --smooth-motion=on\\VandrelsLauncher.exe\"", -1},
        {L"C:\\Games\\--smooth-motion=on\\VandrelsLauncher.exe", -1},
        {L"VandrelsLauncher.exe --smooth-motion=ON", 0},
        {L"VandrelsLauncher.exe --smooth-motion=on=off", 0},
        {L"VandrelsLauncher.exe --smooth-motion=", 0},
        {L"VandrelsLauncher.exe x--smooth-motion=on", -1},
        {L"VandrelsLauncher.exe", -1},
        {L"", -1},
    };
    // The command line is streamed into the failure message so that a failing case names itself.
    for (const Case& c : cases) EXPECT_EQ(smooth_motion_switch(c.command_line), c.expected) << c.command_line;
}

TEST(HelperSwitch, ArgumentsFollowTheWindowsRules)
{
    using Args = std::vector<std::wstring>;
    EXPECT_EQ(command_line_arguments(L"\"C:\\a b\\x.exe\" one \"two three\" four"), (Args{L"one", L"two three", L"four"}));
    // Three backslashes before a quote give one backslash and a literal quote, so a\"b. Two before
    // a quote give one backslash and open quoting, so c\\"d e" becomes c\d e. A backslash before a
    // letter stays as it is.
    EXPECT_EQ(command_line_arguments(L"x.exe a\\\\\\\"b c\\\\\"d e\" f\\g"), (Args{L"a\\\"b", L"c\\d e", L"f\\g"}));
    // An empty quoted pair still yields one empty argument.
    EXPECT_EQ(command_line_arguments(L"x.exe \"\""), (Args{L""}));
    // A program name with an unterminated quote leaves no arguments at all.
    EXPECT_EQ(command_line_arguments(L"\"unterminated"), Args{});
}

}  // namespace
