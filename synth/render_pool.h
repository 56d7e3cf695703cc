// The render's helper threads, kept from one render to the next: each sleeps between renders and wakes on the core
// it last ran on, as a separate process would, where a thread started afresh is often placed beside its starter
// and moved away only later; and a render pays a wake-up instead of a thread's start and end.
#pragma once

#include <functional>

// Runs `work` on the calling thread and on up to `helpers` pool threads at once, and returns when the caller's run
// and every helper's that began have finished. A helper that has not begun by the time the caller's run returns
// leaves the round, so `work` must be work that the caller can finish alone (pieces claimed by whoever comes),
// and one slow to wake holds no render up. Returns how many helpers were woken: fewer when the pool cannot grow
// to that many threads. One call at a time.
int run_with_helpers(int helpers, const std::function<void()>& work);
