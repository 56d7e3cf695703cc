// Registration of every input callback with the window system.
#pragma once

// Keyboard, special keys, mouse buttons and motion; once, after the window exists.
void install_input_callbacks();
