// The title music: the game's own wave bank decoded once and looped through XAudio2
// while the launcher is open and no game it started runs. Nothing here shows a message:
// any failure leaves the launcher silent.
#pragma once

#include "shell/launcher_state.hpp"

// Loads xaudio2_9.dll, creates the engine and its mastering voice, or leaves the engine absent.
void create_audio_engine();
// Decodes the bank from the asset folder or, failing that, from the disc image.
void load_title_music(LauncherState& state);
// Starts the loop from its beginning when music is loaded, on, allowed and not playing yet.
void start_title_music(LauncherState& state);
void stop_title_music(LauncherState& state);
// Once per main-loop turn: stops, starts or re-levels the music as the settings say.
void keep_title_music_in_line(LauncherState& state);
// Stops the music and releases the engine, at the launcher's end.
void release_audio();
bool title_music_loaded();
