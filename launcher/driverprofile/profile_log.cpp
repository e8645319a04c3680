/*
 * Builds the profile log's lines and reads the log back chunk by chunk, keeping the last non-empty
 * line's text for the status line.
 */
#include "driverprofile/profile_log.hpp"

#include <cstdio>

std::string format_profile_log_line(const LogTime& t, std::string_view label, int status, bool elevated)
{
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u  ", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    std::string line = stamp;
    line.append(label);
    line += ": ";
    line += std::to_string(status);
    if (elevated) line += " (administrator)";
    line += "\r\n";
    return line;
}

void LastLogLine::feed(std::string_view chunk)
{
    for (const char c : chunk) {
        if (c != '\n') {
            // Characters past kept_length are dropped until the next line feed, so a long line
            // still ends in the right place.
            if (current_.size() < kept_length) current_ += c;
            continue;
        }
        // A lone carriage return is what a blank CRLF line leaves.
        if (!current_.empty() && current_ != "\r") {
            last_ = current_;
        }
        current_.clear();
    }
}

std::string LastLogLine::detail() const
{
    // A last line without its line feed still counts.
    std::string line = !current_.empty() && current_ != "\r" ? current_ : last_;
    if (line.empty()) return no_log_reason;
    constexpr std::size_t stamp_length = 21;  // "YYYY-MM-DD hh:mm:ss" and two spaces
    // Only a line longer than the stamp loses it; a line of 21 characters or fewer is kept whole.
    if (line.size() > stamp_length) line.erase(0, stamp_length);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line.empty() ? no_log_reason : line;
}
