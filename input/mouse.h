// The mouse callbacks: the button callback that starts and ends drags, and the cursor-playback motion callback.
#pragma once

// A button press or release with the modifiers held (Shift 1, Ctrl 2, Alt 4): button 0 left, 1 middle, 2 right;
// state 0 down, 1 up; window pixels, origin top left. Starts or ends the gesture; returns whether to redisplay.
bool dispatch_mouse(int button, int state, int mods, int x, int y);
// GLUT mouse callback: reads the modifiers, dispatches, and posts a redisplay when one is due.
void mouse(int button, int state, int x, int y);
// GLUT motion callback of live cursor playback.
void pmotion(int x, int y);
