// The profile log's last-line detail (the log is a file anyone with access to the game's
// folder can write) and the helper switch's command-line split, on arbitrary input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "driverprofile/profile_log.hpp"
#include "driverprofile/smooth_motion_helper.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    LastLogLine whole, split;
    whole.feed(text);
    split.feed(text.substr(0, size / 2));
    split.feed(text.substr(size / 2));
    const std::string detail = whole.detail();
    if (detail != split.detail() || detail.empty() || detail.size() > 1024) __builtin_trap();

    const std::wstring line(text.begin(), text.end());
    const int on = smooth_motion_switch(line);
    if (on < -1 || on > 1) __builtin_trap();
    for (const std::wstring& argument : command_line_arguments(line))
        if (argument.size() > line.size()) __builtin_trap();
    return 0;
}
