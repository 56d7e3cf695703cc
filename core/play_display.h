// What the players show in the window: written by the players and MIDI, read by the scene on every frame.
#pragma once

#include <atomic>
#include <cstdint>

// Each field is one word, written by the window, audio or MIDI thread and read by the window thread (relaxed
// atomics); a torn pair of values only misplaces a cursor for one frame.
struct PlayDisplay {
    std::atomic<std::int32_t> liveSynth{0};   // 1 while the mouse or MIDI drives live cursor playback
    std::atomic<bool> live_playing{false};    // some live playback runs (the gain line is shown only then)
    std::atomic<bool> buffer_playing{false};  // the float-buffer player plays
    std::atomic<bool> buffer_looping{false};  // ... and loops
    std::atomic<float> buffer_time{0};        // the float-buffer player's current time (s)
    std::atomic<bool> zone_playing{false};    // the timed live generator plays in zone mode
    std::atomic<float> zone_time{0};          // the timed live generator's current time (s)
    std::atomic<bool> wheel_selects{false};   // with MIDI control on: the modulation wheel drives the selection
    std::atomic<float> cursor_u{-1};          // live cursor set from MIDI, normalised time (0 ... 1); -1 = none;
                                              // the window copies it into the sweep rectangle it draws from
};

extern PlayDisplay gPlayDisplay;

// Everything above back to idle.
void reset_play_display();
