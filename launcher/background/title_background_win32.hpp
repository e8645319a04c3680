// The recorded title screen as the launcher's animated background: the analysis at the
// start, the frame_loader thread that decodes the picture due now, and the upload of the
// newest picture into the texture the HOME page draws.
#pragma once

#include <cstdint>

#include "background/frame_analysis.hpp"

struct LauncherState;

// Reads the recording in title_dir(), analyses it and starts the loader (GUI thread).
// Stops a running background first, so two calls in a row leave one loader.
void start_title_background(LauncherState& state);

// Ends and joins the loader and releases the textures (GUI thread).
void stop_title_background(LauncherState& state);

// Copies a newly decoded picture into the frame texture; once per turn of the main loop.
void upload_background_frame(LauncherState& state);

// Remove: stops the background, then deletes title_dir() with everything in it.
void remove_title_background(LauncherState& state);

// For tests and the benchmark: whether a loader thread runs, the prompt rectangle the
// analysis found, how many pictures the loader has handed over and how many it tried to
// decode (failures included) since the start, and which picture the hand-over slot holds
// (-1 while it holds none).
bool title_loader_running();
PixelBox title_prompt_rect();
uint64_t title_pictures_handed_over();
uint64_t title_picture_decode_attempts();
int64_t title_slot_picture_index();
