// The one instance of the input state.
#include "input/input_state.h"

InputState input_state;
std::int32_t& gLastKey = input_state.gLastKey;

void reset_input_state() { input_state = InputState{}; }
