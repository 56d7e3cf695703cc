// Registration of every input callback with the window system.
#pragma once

// Keyboard, special keys, mouse buttons and motion, and the popup menu on the right button; once, after the
// window exists.
void install_input_callbacks();
