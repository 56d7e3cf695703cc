// What the sound layer asks of the window system, without depending on it: redraws and which idle task runs.
// The input layer connects the window system here; tests leave them inert.
#pragma once

#include "core/relaxed.h"

// The task the window system's idle callback runs: none, the float-buffer player's redraws (`Idle`) or the
// zone run (`qmotion`). The audio thread may only clear it; the window system then drops its idle callback.
enum IdleTask : int { kIdleNone = 0, kIdlePlayer = 1, kIdleZone = 2 };
extern Relaxed<int> idle_task;
// Window thread (and the MIDI thread, which only clears it): sets the idle task and tells the window system.
void set_idle_task(IdleTask task);
extern void (*idle_task_changed)();

// Asks for a redraw of the view (window thread).
extern void (*post_redisplay)();
void request_redisplay();
