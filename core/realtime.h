// Marks the code that runs inside an audio callback, where nothing may allocate, lock, wait or print, so that
// the tests can trap any of these there.
#pragma once

#include <atomic>

// Things done inside a callback that a callback must never do: counted by the console and by the tests' traps.
extern std::atomic<int> realtime_faults;

// Whether this thread is running an audio callback now.
bool in_realtime_section();
inline void note_realtime_fault() {
    if (in_realtime_section()) realtime_faults.fetch_add(1, std::memory_order_relaxed);
}

// The span of one callback (the output units enter and leave it).
struct RealtimeSection {
    RealtimeSection();
    ~RealtimeSection();
    RealtimeSection(const RealtimeSection&) = delete;
    RealtimeSection& operator=(const RealtimeSection&) = delete;
};
