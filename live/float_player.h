// The float-buffer player: plays, pauses, resumes and loops the render buffer through its own output unit.
#pragma once

#include <cstdint>

#include "live/live_state.h"

// Starts the float-buffer player on the render buffer (frames, start time in s); installed when the player's
// unit is set up, called by renders made to be heard. Without one, mode 900 only renders.
extern void (*play_render)(std::int64_t frames, float start);

// Set-up of the player's output unit (stream "lumentrove-player", callback FloatBufRenderProc1); a failing
// step ends the program.
void CreateAndConnectFpOutputUnit1(FloatPlayer& player);

// Plays the render buffer from its beginning; `frames` (its length) is only printed, `start` (s) is the time
// shown until the first callback. Prints "NULL Buffer!" without a buffer; does nothing while running.
void fbplay1(long frames, float start);
// Fades out over the next block, then the player stops (a pause that fbresume1 continues).
void fbstop1();
// Continues from where the player stopped.
void fbresume1();
// The player's render callback (context: the player record).
void FloatBufRenderProc1(void* context, float* out, std::uint32_t frames);
// The idle task while the player runs: a redraw on every call.
void Idle();
