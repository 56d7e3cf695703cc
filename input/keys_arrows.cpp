// The arrow keys: picks left and right, selection cycling, nudges and the harmonise and follow gestures.
#include "input/key_table.h"

std::span<const KeyBinding> arrow_keys() { return {}; }
