// Output units: one mono 32-bit float stream each, pulled by a render callback at the device's rate. The program
// runs them on the system's audio server; unit tests use a backend that calls the callback when asked.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Fills `frames` mono samples at `out`; `context` is what the unit was given at set-up.
using RenderProc = void (*)(void* context, float* out, std::uint32_t frames);

struct OutputUnit;

// Result of one set-up or transport call: code 0 on success, otherwise the server's error text and type.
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

// Set-up, in this order. Finding the output: false when no output device exists at all.
bool find_output_unit();
// A new unit named `name` (the client name on the server); the handle stays valid until dispose_unit.
UnitStatus new_output_unit(OutputUnit*& unit, const char* name);
UnitStatus set_render_callback(OutputUnit& unit, RenderProc proc, void* context);
UnitStatus get_sample_rate(OutputUnit& unit, double& rate);
// Mono 32-bit float at `rate`, the only format the program uses.
UnitStatus set_mono_float_format(OutputUnit& unit, double rate);
// Opens the stream (512-frame buffers asked for; what the server gives is accepted).
UnitStatus initialize_unit(OutputUnit& unit);

// Start pulling the callback / stop pulling it. Both may be called from any thread, stop also from inside the
// unit's own callback: then the stream goes on silently without calling it, and the next start resumes at once.
UnitStatus start_unit(OutputUnit& unit);
UnitStatus stop_unit(OutputUnit& unit);
bool unit_running(const OutputUnit& unit);
// Release at exit: close the stream, then free the unit and clear the handle.
void uninitialize_unit(OutputUnit& unit);
void dispose_unit(OutputUnit*& unit);

// Pull backend: runs the callback of a started unit over `out` (one call, out.size() frames) and returns true;
// a stopped unit leaves `out` untouched and returns false.
bool pull_unit(OutputUnit& unit, std::span<float> out);
// The frame count the server asked for in the latest callback (0 before the first).
std::uint32_t last_callback_frames(const OutputUnit& unit);
