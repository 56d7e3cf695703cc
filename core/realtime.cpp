// The real-time marker's state.
#include "core/realtime.h"

thread_local int realtime_depth = 0;
std::atomic<int> realtime_faults{0};
