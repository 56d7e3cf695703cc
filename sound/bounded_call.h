// Calls into an audio or MIDI server that may never return (a wedged or stopped server), made with a time limit.
#pragma once

#include <chrono>
#include <functional>
#include <vector>

// Runs `work` on a thread of its own and waits for it at most `limit`. True when it finished in time. A call
// that has not finished is left to run on: it must own (or share) everything it touches, since the caller goes
// on without it.
bool run_bounded(std::function<void()> work, std::chrono::milliseconds limit);

// Runs every call of `works` on a thread of its own, all at once, and waits for them together until one common
// limit has passed: calls to a server that does not answer cost that limit once, not once each. True when all
// finished in time; those that did not are left to run on, as with run_bounded.
bool run_bounded_together(std::vector<std::function<void()>> works, std::chrono::milliseconds limit);

// The limit for one set-up step of a stream or of MIDI: LUMENTROVE_AUDIO_TIMEOUT seconds (0.1 to 600), 5 by
// default.
std::chrono::milliseconds server_call_limit();
