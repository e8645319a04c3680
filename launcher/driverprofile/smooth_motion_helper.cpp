/*
 * Splits a Windows command line into its arguments and finds the helper switch among them; the
 * switch's value decides whether the elevated copy turns Smooth Motion on or off.
 */
#include "driverprofile/smooth_motion_helper.hpp"

namespace {
bool is_blank(wchar_t c) { return c == L' ' || c == L'\t'; }
}  // namespace

std::vector<std::wstring> command_line_arguments(std::wstring_view line)
{
    std::size_t i = 0;
    // The program name ends at its closing quote, or at the first blank when unquoted.
    if (i < line.size() && line[i] == L'"') {
        const std::size_t close = line.find(L'"', 1);
        // An unclosed quote makes the whole rest of the line the program name, which leaves no
        // arguments.
        i = close == std::wstring_view::npos ? line.size() : close + 1;
    }
    while (i < line.size() && !is_blank(line[i])) ++i;

    std::vector<std::wstring> arguments;
    for (;;) {
        while (i < line.size() && is_blank(line[i])) ++i;
        if (i >= line.size()) break;
        std::wstring argument;
        bool quoted = false;
        while (i < line.size() && (quoted || !is_blank(line[i]))) {
            std::size_t slashes = 0;
            while (i < line.size() && line[i] == L'\\') ++slashes, ++i;
            if (i < line.size() && line[i] == L'"') {
                // Backslashes before a quote are halved. For example, three backslashes and a
                // quote give one backslash and a literal quote; two give one backslash and toggle
                // quoting.
                argument.append(slashes / 2, L'\\');
                if (slashes % 2) {
                    argument += L'"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
                    argument += L'"';  // "" inside quotes is a literal quote
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                argument.append(slashes, L'\\');
                if (i < line.size() && (quoted || !is_blank(line[i]))) argument += line[i++];
            }
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

int smooth_motion_switch(std::wstring_view command_line)
{
    constexpr std::wstring_view prefix = L"--smooth-motion=";
    for (const std::wstring& argument : command_line_arguments(command_line)) {
        // compare gives 0 only when the argument starts with the whole prefix; a value of "ON" or
        // an empty value yields 0.
        if (argument.compare(0, prefix.size(), prefix) == 0) return argument.substr(prefix.size()) == L"on" ? 1 : 0;
    }
    return -1;
}
