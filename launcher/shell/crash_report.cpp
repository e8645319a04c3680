/*
 * Names crash dump files by time and process id, picks which old dumps to delete, and words the
 * message shown after a crash. crash_report_name writes the names that report_key parses back, so
 * a directory listing can be sorted by the time each dump was made; names of any other shape are
 * left out of that sorting.
 */
#include "shell/crash_report.hpp"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <optional>
#include <tuple>

namespace {
constexpr std::wstring_view report_prefix = L"crash-";
constexpr std::wstring_view report_suffix = L".dmp";

bool all_digits(std::wstring_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

struct ReportKey {
    std::wstring stamp;  // YYYYMMDD-HHMMSS: orders as text
    // Kept as a number because crash_report_name does not pad the id: as text "10" would sort
    // before "9".
    unsigned long long process_id;
    bool operator<(const ReportKey& other) const
    {
        return std::tie(stamp, process_id) < std::tie(other.stamp, other.process_id);
    }
};

// The time and process id of a name made by crash_report_name, or nothing.
std::optional<ReportKey> report_key(std::wstring_view name)
{
    // The name must be longer than the prefix, the 15-character stamp, a dash and the suffix
    // together, so at least one process digit remains and the fixed offsets below stay inside the
    // text.
    if (name.size() <= report_prefix.size() + 16 + report_suffix.size()) return std::nullopt;
    if (name.substr(0, report_prefix.size()) != report_prefix) return std::nullopt;
    if (name.substr(name.size() - report_suffix.size()) != report_suffix) return std::nullopt;
    const std::wstring_view middle = name.substr(report_prefix.size(), name.size() - report_prefix.size() - report_suffix.size());
    const std::wstring_view date = middle.substr(0, 8), clock = middle.substr(9, 6), process = middle.substr(16);
    // At most ten digits keeps the number well within what stoull can return.
    if (middle[8] != L'-' || middle[15] != L'-' || !all_digits(date) || !all_digits(clock) || !all_digits(process) ||
        process.size() > 10)
        return std::nullopt;
    return ReportKey{std::wstring(middle.substr(0, 15)), std::stoull(std::wstring(process))};
}

// The extended-length prefix means nothing to a player.
std::wstring shown_path(std::wstring_view path)
{
    // "\\?\UNC\server\share" becomes "\\server\share" and "\\?\C:\x" becomes "C:\x".
    if (path.substr(0, 8) == L"\\\\?\\UNC\\") return L"\\\\" + std::wstring(path.substr(8));
    if (path.substr(0, 4) == L"\\\\?\\") return std::wstring(path.substr(4));
    return std::wstring(path);
}
}  // namespace

std::wstring crash_report_name(const CrashTime& time, unsigned long process_id)
{
    wchar_t name[64];
    std::swprintf(name, 64, L"crash-%04u%02u%02u-%02u%02u%02u-%lu.dmp", time.year, time.month, time.day, time.hour,
                  time.minute, time.second, process_id);
    return name;
}

std::vector<std::wstring> crash_reports_beyond(const std::vector<std::wstring>& names, std::size_t keep)
{
    std::vector<std::pair<ReportKey, std::wstring>> reports;
    for (const std::wstring& name : names)
        if (const auto key = report_key(name)) reports.emplace_back(*key, name);
    // Sorted newest first, so the first `keep` entries stay and the rest are returned; keep 0
    // returns every matching name, and names of another shape are never returned.
    std::sort(reports.begin(), reports.end(), [](const auto& a, const auto& b) { return b.first < a.first; });
    std::vector<std::wstring> older;
    for (std::size_t i = keep; i < reports.size(); ++i) older.push_back(reports[i].second);
    return older;
}

std::wstring crash_message(std::wstring_view report)
{
    std::wstring text = L"The launcher stopped unexpectedly.\n\n";
    if (report.empty()) {
        text += L"No crash report could be written.";
    } else {
        text += L"A crash report was saved as\n";
        text += shown_path(report);
        text += L"\n\nPlease send that file with your report of what happened.";
    }
    return text + L"\n\nUnsaved changes may be lost.";
}
