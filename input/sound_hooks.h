// The window system's side of the sound layer: redraws and the idle task.
#pragma once

// Connects the sound layer's redraw and idle hooks to the window system; once, after the window exists.
void install_sound_hooks();
