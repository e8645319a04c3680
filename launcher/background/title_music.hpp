// The title music: the game's own wave bank decoded once and looped through XAudio2
// while the launcher is open and no game it started runs. Nothing here shows a message:
// any failure leaves the launcher silent.
#pragma once

#include "shell/launcher_state.hpp"

// Decodes the bank from the asset folder or, failing that, from the disc image, and then
// brings up the audio engine for it. Without music there is no engine: its mixing thread
// and the sound server's stream would cost processor time and memory for silence.
void load_title_music(LauncherState& state);
// Starts the loop from its beginning when music is loaded, on, allowed and not playing yet.
void start_title_music(LauncherState& state);
void stop_title_music(LauncherState& state);
// Once per main-loop turn: stops, starts or re-levels the music as the settings say.
void keep_title_music_in_line(LauncherState& state);
// Stops the music and releases the engine, at the launcher's end.
void release_audio();
bool title_music_loaded();
