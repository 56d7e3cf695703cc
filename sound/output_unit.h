// Output units: one mono 32-bit float stream each, pulled by a render callback at the device's rate. The program
// runs them on the system's audio server; unit tests use a backend that calls the callback when asked.
// sound/ is the bottom of the sound layer's three folders: the devices and their set-up, including only core/;
// live/ and then synth/ build on it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// Fills `frames` mono samples at `out`; `context` is what the unit was given at set-up.
using RenderProc = void (*)(void* context, float* out, std::uint32_t frames);

struct OutputUnit;

// Result of one set-up or transport call: code 0 on success, otherwise the server's error text and type;
// kUnitTimedOut when the server did not answer within the set-up limit.
constexpr int kUnitTimedOut = 1000;
struct UnitStatus {
    int code = 0;
    std::string text;
    explicit operator bool() const { return code == 0; }
};

// Which backend new units use: the system's audio server, or the on-demand pull of the unit tests.
enum class UnitBackend { system, pull };
void set_unit_backend(UnitBackend backend);
// The sample rate the pull backend reports (Hz); 44100 unless a test chooses another.
void set_pull_sample_rate(double rate);

// The audio system and device the user asked for: LUMENTROVE_AUDIO (jack, pulse, alsa or none; empty: the
// first that answers, in that order) and LUMENTROVE_AUDIO_DEVICE (a device number or part of its name).
struct AudioChoice {
    std::string system;
    std::string device;
};
AudioChoice audio_choice();

// Set-up, in this order. Finding the output: false when no output device can be used; searched once per run,
// each system asked with a time limit. The report then says what was tried and why each gave nothing.
bool find_output_unit();
const std::string& output_search_report();
// True when the search found a JACK server that took a call and never answered (MIDI then leaves it alone).
bool jack_did_not_answer();
// The set-up time limit as text ("5 s").
std::string limit_text();
// A new unit named `name` (the client name on the server); the handle stays valid until dispose_unit.
UnitStatus new_output_unit(OutputUnit*& unit, const char* name);
UnitStatus set_render_callback(OutputUnit& unit, RenderProc proc, void* context);
UnitStatus get_sample_rate(OutputUnit& unit, double& rate);
// Mono 32-bit float at `rate`, the only format the program uses.
UnitStatus set_mono_float_format(OutputUnit& unit, double rate);
// Opens the stream and starts it, rendering silence until the unit is started (512-frame buffers asked for;
// what the server gives is accepted). On a stereo output the mono samples go to both channels. Bounded by the
// set-up limit: a server that does not answer gives kUnitTimedOut and the unit is never used.
UnitStatus initialize_unit(OutputUnit& unit);

// Start pulling the callback / stop pulling it. Both may be called from any thread, also from inside the unit's
// own callback, and never wait for the server: the stream runs from set-up to release and renders silence while
// the unit is stopped, so a start resumes at the next block.
UnitStatus start_unit(OutputUnit& unit);
UnitStatus stop_unit(OutputUnit& unit);
bool unit_running(const OutputUnit& unit);
// The wait between setting a fade-out and stopping a unit (20 ms); tests replace it.
extern void (*fade_wait)();
// Release at exit: close the stream, then free the unit and clear the handle.
void uninitialize_unit(OutputUnit& unit);
void dispose_unit(OutputUnit*& unit);

// At the end of the program: stops every open stream and returns one call per stream that closes it, to be run
// side by side within one limit (run_bounded_together). Each call holds its own unit, so nothing the other threads
// may still hold is freed; the streams are handed to their calls, and nothing calls into them afterwards.
std::vector<std::function<void()>> stream_closes_for_exit();

// Pull backend: runs the callback of a started unit over `out` (one call, out.size() frames) and returns true;
// a stopped unit leaves `out` untouched and returns false.
bool pull_unit(OutputUnit& unit, std::span<float> out);
// The frame count the server asked for in the latest callback (0 before the first).
std::uint32_t last_callback_frames(const OutputUnit& unit);
