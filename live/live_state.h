// Sound state shared by the offline renderer and the live players: the render buffer, the two live generator
// records and the float-buffer player record.
// live/ sits between the sound layer's other two folders: it includes sound/ (the output units and their set-up)
// and is included by synth/, which fills the render buffer the player plays; live/ never includes synth/.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "live/sine_bank.h"
#include "core/table.h"
#include "sound/unit_setup.h"

// The render buffer: mono 32-bit floats, index 0 = time 0 s. Written by a render on the window thread and read
// by the float-buffer player's callback. A render that replaces the buffer while the player runs keeps the old
// storage alive (see `retire_render_buffer`), so the callback never reads freed memory.
struct RenderBuffer {
    std::vector<float> samples;                 // owning storage of the current buffer
    std::vector<std::vector<float>> retired;    // buffers replaced while the player was running
    std::atomic<float*> data{nullptr};          // what the player reads: samples.data(), or null when empty
    std::atomic<std::int64_t> size{0};          // `fbuffersize`: length in samples after a render
};
extern RenderBuffer gRender;

// Opaque handle of an output unit (sound/output_unit.h).
struct OutputUnit;

// One live generator (cursor generator `wgen`, zone generator `zgen`). Values the audio thread and the window
// or MIDI thread share are atomics, relaxed unless they say otherwise; the arrays belong to the audio thread
// alone (a start asks it, through `restart`, to take the fresh candidates as both ends of its first ramps).
struct LiveGen {
    OutputUnit* unit = nullptr;                           // the generator's output unit
    std::atomic<double> frame_counter{0};                 // frames rendered, reduced by R when above R
    std::atomic<std::uint8_t> playing{0};                 // 1 while the transport has started the unit
    std::atomic<bool> starting{false};                    // a start is under way (window or MIDI thread)
    std::atomic<bool> restart{false};                     // release/acquire: the next callback starts afresh
    float phase_step = 0;                                 // 2 pi / R
    std::atomic<std::int32_t> state{0};                   // envelope: 0 silent, 1 fade-in, 2 sounding, 3 fade-out
    std::atomic<std::uint8_t> midi_started{0};            // the cursor generator was started from MIDI
    std::array<float, kMaxLiveCandidates> target_amps{};  // amplitude of each candidate for this callback
    std::array<float, kMaxLiveCandidates> target_freqs{}; // frequency of each candidate for this callback (Hz)
    std::array<std::int32_t, kMaxLiveCandidates> phases{};// phase accumulators, in sine-table entries
    std::array<float, kMaxLiveCandidates> prev_amps{};    // the targets of the previous callback
    std::array<float, kMaxLiveCandidates> prev_freqs{};   // the targets of the previous callback (Hz)
    std::array<std::uint8_t, kMaxLiveCandidates> active{};// copy of the candidates' active flags
    std::atomic<float> zone_start{0};                     // zone generator: start of the zone being played (s)
    std::atomic<float> time{0};                           // zone: current playback time; cursor: MIDI position (s)
    std::atomic<float> last_position{0};                  // cursor: last position filled from MIDI (s)
    std::atomic<float> zone_end{0};                       // zone generator: end of the zone being played (s)
    std::atomic<std::uint32_t> frames_per_callback{0};    // zone generator: frame count of the latest callback
    std::atomic<std::int32_t> zone_plays{0};              // zone runs since the last mouse click
    std::atomic<std::uint8_t> mode{0};                    // zone: selected breakpoints only; cursor: wheel band
    std::atomic<float> floatmax{1};                       // zone: output gain, the last all-partials render's factor
    std::atomic<float> sound_end{0};                      // zone: end of the sound the run fades out before (s)
    // Audio-thread scratch of the render callback, sized before the stream starts.
    std::array<float, kMaxLiveCandidates> mix{};          // the bank's sum for each frame of the block
    SineBank bank;                                        // the block's oscillators within one period
    std::array<std::int32_t, SineBank::kSlots> bank_members{};  // the candidate in each of the bank's slots
    std::uint32_t reported_frames = 512;                  // frame count last reported as unusual
};
extern LiveGen wgen;
extern LiveGen zgen;

// The float-buffer player (`fplayer`).
struct FloatPlayer {
    OutputUnit* unit = nullptr;                  // the player's output unit
    std::atomic<double> position{0};             // index of the next sample of the render buffer to play
    std::atomic<std::int32_t> state{0};          // 0 stopped, 1 fade-in, 2 playing, 3 fade-out then stop,
                                                 // 7 fade-out at the end of the buffer
    std::atomic<std::uint8_t> running{0};        // 1 while the unit runs
    std::atomic<float*> buffer{nullptr};         // the render buffer handed over at play or resume
    std::atomic<std::int64_t> buffer_size{0};    // its length in samples
    std::uint8_t metering = 0;                   // 1 = level is an RMS value; never set
    std::atomic<float> level{0};                 // peak absolute sample of the latest callback
    std::atomic<float> prev_level{0};            // level of the callback before
    std::atomic<float> time{0};                  // play-cursor time shown by the view (s)
    std::atomic<std::int32_t> frames_played{0};  // frame count behind the time
    std::atomic<std::int32_t> callbacks{0};      // callbacks rendered
    std::atomic<std::uint8_t> loop{0};           // restart from the beginning at the end
};
extern FloatPlayer fplayer;
extern std::atomic<std::int64_t> totalfFrames;  // the player's frame counter

// Every value above to its start-up default (R 44100, no buffer, generators and player idle).
void reset_audio_state();

// Copies the players' state into what the window shows.
void publish_play_display();
