// Input state: what the keyboard callbacks keep between calls.
#pragma once

#include <cstdint>

struct InputState {
    std::int32_t modifiers = 0;  // modifiers of the latest key: Shift 1, Ctrl 2, Alt 4, Shift+Alt 5
    std::int16_t param = 0;      // playback mode flag, set to 1 before the offline playback commands
    std::int32_t gLastKey = 0;   // the last key code either keyboard callback received
};

// The one instance; the names below are the program's names for its fields.
extern InputState input_state;
extern std::int32_t& gLastKey;

// Everything above to its start-up default.
void reset_input_state();
