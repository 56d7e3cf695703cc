// The keyboard callbacks: ordinary characters and special keys, dispatched through the key tables.
#pragma once

// Runs the command bound to a character with the given modifiers, or prints "Pressed key : %c \n" when none is;
// returns whether a redisplay is due. Also records the key and its modifiers in the input state.
bool dispatch_key(unsigned char key, int mods, int x, int y);
// The same for special keys (arrows 100 to 103); keys without a binding, the modifier keys among them, only
// update gLastKey.
bool dispatch_special(int key, int mods, int x, int y);

// GLUT callbacks: read the modifiers, dispatch, and post a redisplay when the command asks for one.
void key(unsigned char k, int x, int y);
void special(int k, int x, int y);
