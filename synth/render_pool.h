// The render's helper threads, kept from one render to the next: each sleeps between renders and wakes on the core
// it last ran on, as a separate process would, where a thread started afresh is often placed beside its starter
// and moved away only later; and a render pays a wake-up instead of a thread's start and end.
#pragma once

#include <functional>

// Runs `work` on `helpers` pool threads and on the calling thread at once, and returns when every one has
// finished. Returns how many helpers took part: fewer when the pool cannot grow to that many threads, and
// `on_ready(count)` is called with that number before any of them starts, so that the caller can size what the
// workers share. One call at a time.
int run_with_helpers(int helpers, const std::function<void(int count)>& on_ready, const std::function<void()>& work);
