// Marks the code that runs inside an audio callback, where nothing may allocate, lock, wait or print, so that
// the tests can trap any of these there.
#pragma once

#include <atomic>

// Depth of audio callbacks this thread is running (the output units enter and leave it).
extern thread_local int realtime_depth;
// Things done inside a callback that a callback must never do: counted by the console and by the tests' traps.
extern std::atomic<int> realtime_faults;

inline bool in_realtime_section() { return realtime_depth > 0; }
inline void note_realtime_fault() {
    if (in_realtime_section()) realtime_faults.fetch_add(1, std::memory_order_relaxed);
}

// The span of one callback.
struct RealtimeSection {
    RealtimeSection() { ++realtime_depth; }
    ~RealtimeSection() { --realtime_depth; }
    RealtimeSection(const RealtimeSection&) = delete;
    RealtimeSection& operator=(const RealtimeSection&) = delete;
};
