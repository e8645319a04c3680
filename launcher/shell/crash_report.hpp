// The crash report's names and words, apart from the handler that writes it: reports are
// logs\crash-YYYYMMDD-HHMMSS-PID.dmp, and only the newest few are kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct CrashTime {
    unsigned year, month, day, hour, minute, second;
};

inline constexpr std::size_t kept_crash_reports = 5;

// "crash-YYYYMMDD-HHMMSS-PID.dmp"
std::wstring crash_report_name(const CrashTime& time, unsigned long process_id);

// Of the names in `names`, the crash reports older than the `keep` newest (by time, then
// process id); names of any other form are never among them.
std::vector<std::wstring> crash_reports_beyond(const std::vector<std::wstring>& names, std::size_t keep);

// What the message box tells the player; `report` is the report's full path, empty when none
// could be written.
std::wstring crash_message(std::wstring_view report);
