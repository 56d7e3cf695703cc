// The window's size at start-up: two thirds of the screen, square, or the size the environment asks for.
#pragma once

#include <optional>

struct WindowSize {
    int width, height;  // pixels
};

// The environment variable that fixes the start-up size ("WIDTHxHEIGHT", or one number for a square).
constexpr const char* kWindowSizeVariable = "LUMENTROVE_WINDOW_SIZE";

// A square of two thirds of the screen's smaller side; the 450 x 450 of old when the screen size is unknown.
WindowSize screen_window_size(int screen_width, int screen_height);
// "WIDTHxHEIGHT" or "SIDE", each from 100 to 16384 pixels; nothing for any other text.
std::optional<WindowSize> parse_window_size(const char* text);
// The start-up size: the variable's when it is set and valid (an invalid one is reported and ignored), else the
// screen's.
WindowSize start_window_size(const char* variable, int screen_width, int screen_height);
