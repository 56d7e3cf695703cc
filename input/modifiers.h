// The modifier keys held right now, read from the X server: the window system reports none inside a menu
// callback, where the Synth entries need them.
#pragma once

// Shift 1, Ctrl 2, Alt 4, added up as the keyboard callbacks report them; 0 without a display.
int pointer_modifiers();
