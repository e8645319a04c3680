/*
 * Sets the launcher state's status text, or clears it only when it still matches exactly.
 */
#include "shell/status_line.hpp"

#include "shell/launcher_state.hpp"

void post_outcome(LauncherState& state, std::string text) { state.status_text = std::move(text); }

void withdraw_outcome(LauncherState& state, std::string_view text)
{
    if (state.status_text == text) state.status_text.clear();
}
