// Live cursor playback with the mouse: Alt + middle press starts it at the pointer, motion scrubs, release stops.
#pragma once

// Alt + middle press in editing mode: starts live cursor playback at window x; returns whether it did.
bool scrub_press(int mods, int x, int y);
// Middle release: stops live cursor playback if it runs.
void scrub_release();
