// The mouse callbacks: the button callback that starts and ends drags, and the cursor-playback motion callback.
#pragma once

// GLUT mouse callback: button 0 left, 1 middle, 2 right; state 0 down, 1 up; window pixels, origin top left.
void mouse(int button, int state, int x, int y);
// GLUT motion callback of live cursor playback.
void pmotion(int x, int y);
