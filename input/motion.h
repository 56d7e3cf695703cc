// The motion callback a gesture installs, kept here as well as in the window system so that the gestures can
// be followed (and tested) without a window.
#pragma once

using MotionFn = void (*)(int x, int y);

// Installs f (null: none) as the motion callback; hands it to the window system once the callbacks are
// registered with it.
void set_motion(MotionFn f);
// The motion callback installed last.
MotionFn current_motion();
// Called when the input callbacks are registered: from then on set_motion reaches the window system.
void motion_reaches_window();
