// logs\nvidia_profile.log: one line per driver-profile step, appended by the launcher and
// by its elevated copy alike; the launcher quotes the last line when a change fails.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct LogTime {
    unsigned year, month, day, hour, minute, second;
};

// "YYYY-MM-DD hh:mm:ss  <label>: <status>[ (administrator)]\r\n"
std::string format_profile_log_line(const LogTime& time, std::string_view label, int status, bool elevated);

// Follows the log's text chunk by chunk and keeps its last line that is neither empty
// nor a lone carriage return.
class LastLogLine {
public:
    void feed(std::string_view chunk);
    // The status-line detail: the last line without its time stamp and trailing spaces or
    // carriage returns; "no reason given" when nothing is left.
    std::string detail() const;

private:
    // Longer lines are cut: the detail is shown on one status line.
    static constexpr std::size_t kept_length = 1024;
    std::string current_;
    std::string last_;
};

inline constexpr char no_log_reason[] = "no reason given";

// --- Windows only -------------------------------------------------------------------------

// Appends a line for `label` and `status` to the log beside the running executable; marked
// " (administrator)" when this process runs elevated. Failures write nothing.
void log_profile_step(const char* label, int status);

// The detail of the log's last line, or "no reason given" when it cannot be read.
std::string read_profile_log_detail();
