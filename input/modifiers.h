// The modifier keys held right now, read from the X server (the window system reports none inside a menu
// callback, where the Synth entries need them), and the window manager's close message.
#pragma once

// Shift 1, Ctrl 2, Alt 4, added up as the keyboard callbacks report them; 0 without a display.
int pointer_modifiers();
// Waits up to wait_ms for the window system to have an event, then takes the window manager's close messages
// (WM_DELETE_WINDOW) off the queue before the window system sees them; returns whether one came.
bool take_close_messages(int wait_ms);
