// The status line under PLAY. It says the latest outcome (what an action did, or why it did
// not) until a newer outcome replaces it or one of the screen's rules clears it; work that
// runs on (a disc image copy) never writes it every frame. Such work shows its progress in
// a place of its own, and on the footer only while no outcome is up.
#pragma once

#include <string>
#include <string_view>

struct LauncherState;

// Puts an outcome on the status line, replacing whatever it said.
void post_outcome(LauncherState& state, std::string text);

// Clears the status line when it still says `text` (a notice that expires), and only then.
void withdraw_outcome(LauncherState& state, std::string_view text);
