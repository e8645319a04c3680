// Writing settings.toml off the GUI thread. A write ends with the file flushed to the
// disk, which can take far longer than a frame; the live save while the game runs must
// not hold the screen still meanwhile. Writes stay one at a time and in order: a newer
// write replaces one that has not started, and a write on the GUI thread first waits
// for the one under way.
#pragma once

#include <optional>
#include <string>

#include "settings/settings.hpp"

// How a file gets written (the platform's save, or a test's recorder): empty when written,
// else why not, short ("access denied").
using SettingsWrite = std::string (*)(const Settings&);

// Hands a copy of `settings` to the writer thread and returns at once. Its result comes
// back through take_settings_write_result.
void write_settings_later(const Settings& settings, SettingsWrite write);

// The result of the latest write_settings_later that ended since the last call (empty text:
// written), or none. The writer keeps it to itself until asked: no worker touches the
// launcher's state.
std::optional<std::string> take_settings_write_result();

// Writes on the calling thread once no other write is under way; a queued one that has
// not started is dropped, since `settings` is newer. Returns the write's result.
std::string write_settings_now(const Settings& settings, SettingsWrite write);

// Waits for queued writes to end and stops the writer thread (at the program's end).
void finish_settings_writes();
