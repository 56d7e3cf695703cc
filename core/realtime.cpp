// The real-time marker's state: a depth per thread, kept inside this file.
#include "core/realtime.h"

namespace {
thread_local int tDepth = 0;  // audio callbacks this thread is running
}  // namespace

std::atomic<int> realtime_faults{0};

bool in_realtime_section() { return tDepth > 0; }
RealtimeSection::RealtimeSection() { ++tDepth; }
RealtimeSection::~RealtimeSection() { --tDepth; }
