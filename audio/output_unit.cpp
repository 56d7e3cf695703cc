// Output units on RtAudio (one RtAudio instance, so one independent stream, per unit), and the pull backend of
// the unit tests. This is the only file that includes RtAudio.h.
#include "audio/output_unit.h"

#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/realtime.h"

struct OutputUnit {
    UnitBackend backend = UnitBackend::system;
    std::string name;                     // client name on the server
    std::unique_ptr<RtAudio> rt;          // the stream (system backend)
    RenderProc proc = nullptr;
    void* context = nullptr;
    double rate = 0;                      // Hz, from set_mono_float_format
    bool open = false;                    // the stream is open
    std::atomic<bool> gate{false};        // the callback is called while set; cleared by a stop
    std::atomic<std::uint32_t> frames{0}; // frame count of the latest callback
    std::mutex control;                   // start, stop and close from the window and MIDI threads only
};

namespace {

UnitBackend gBackend = UnitBackend::system;
double gPullRate = 44100;
RtAudio::Api gFoundApi = RtAudio::UNSPECIFIED;
bool gFound = false;        // an output device was found; asked once, since every unit uses the same one
unsigned gDeviceRate = 0;   // its rate (Hz), read once: it does not change during the run
std::vector<std::unique_ptr<OutputUnit>> gUnits;  // owns every unit until it is disposed

// The unit whose callback this thread is running, so that a stop from inside it only closes the gate.
thread_local const OutputUnit* tRendering = nullptr;

const char* type_name(RtAudioError::Type t) {
    switch (t) {
        case RtAudioError::WARNING: return "WARNING";
        case RtAudioError::DEBUG_WARNING: return "DEBUG_WARNING";
        case RtAudioError::UNSPECIFIED: return "UNSPECIFIED";
        case RtAudioError::NO_DEVICES_FOUND: return "NO_DEVICES_FOUND";
        case RtAudioError::INVALID_DEVICE: return "INVALID_DEVICE";
        case RtAudioError::MEMORY_ERROR: return "MEMORY_ERROR";
        case RtAudioError::INVALID_PARAMETER: return "INVALID_PARAMETER";
        case RtAudioError::INVALID_USE: return "INVALID_USE";
        case RtAudioError::DRIVER_ERROR: return "DRIVER_ERROR";
        case RtAudioError::SYSTEM_ERROR: return "SYSTEM_ERROR";
        case RtAudioError::THREAD_ERROR: return "THREAD_ERROR";
    }
    return "UNKNOWN";
}

UnitStatus failure(const RtAudioError& e) {
    return UnitStatus{static_cast<int>(e.getType()) + 1, e.getMessage() + ", " + type_name(e.getType())};
}
UnitStatus failure(const char* text) { return UnitStatus{-1, text}; }

// Runs the unit's callback, or writes silence while its gate is closed.
void render_through(OutputUnit& u, float* out, std::uint32_t n) {
    u.frames.store(n, std::memory_order_relaxed);
    if (!u.gate.load(std::memory_order_relaxed)) {
        std::fill(out, out + n, 0.0f);
        return;
    }
    const RealtimeSection inside_callback;
    tRendering = &u;
    u.proc(u.context, out, n);
    tRendering = nullptr;
}

int rt_callback(void* out, void*, unsigned int frames, double, RtAudioStreamStatus, void* user) {
    render_through(*static_cast<OutputUnit*>(user), static_cast<float*>(out), frames);
    return 0;
}

}  // namespace

void set_unit_backend(UnitBackend backend) { gBackend = backend; }
void set_pull_sample_rate(double rate) { gPullRate = rate; }

// A busy server can miss one query (JACK answers each from a short-lived client of its own), so the device
// queries are asked a few times before they count as failed.
constexpr int kQueryTries = 3;

void pause_between_tries() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

bool find_output_unit() {
    if (gBackend == UnitBackend::pull || gFound) return true;
    for (int attempt = 0; attempt < kQueryTries; ++attempt) {
        if (attempt > 0) pause_between_tries();
        try {
            RtAudio probe;  // the first compiled API that has a device: JACK, then ALSA, then PulseAudio
            probe.showWarnings(false);
            if (probe.getDeviceCount() == 0) continue;
            RtAudio::DeviceInfo info = probe.getDeviceInfo(probe.getDefaultOutputDevice());
            if (!info.probed || info.outputChannels == 0) continue;
            gFoundApi = probe.getCurrentApi();
            gDeviceRate = info.preferredSampleRate;
            if (gDeviceRate == 0 && !info.sampleRates.empty()) gDeviceRate = info.sampleRates.back();
            gFound = true;
            return true;
        } catch (const RtAudioError&) {
        }
    }
    return false;
}

UnitStatus new_output_unit(OutputUnit*& unit, const char* name) {
    auto u = std::make_unique<OutputUnit>();
    u->backend = gBackend;
    u->name = name;
    if (u->backend == UnitBackend::system) {
        try {
            u->rt = std::make_unique<RtAudio>(gFoundApi);
            u->rt->showWarnings(false);
        } catch (const RtAudioError& e) {
            return failure(e);
        }
    }
    unit = u.get();
    gUnits.push_back(std::move(u));
    return {};
}

UnitStatus set_render_callback(OutputUnit& unit, RenderProc proc, void* context) {
    if (!proc) return failure("no render callback");
    unit.proc = proc;
    unit.context = context;
    return {};
}

UnitStatus get_sample_rate(OutputUnit& unit, double& rate) {
    if (unit.backend == UnitBackend::pull) {
        rate = gPullRate;
        return {};
    }
    if (gDeviceRate != 0) {
        rate = gDeviceRate;
        return {};
    }
    for (int attempt = 0;; ++attempt) {
        try {
            RtAudio::DeviceInfo info = unit.rt->getDeviceInfo(unit.rt->getDefaultOutputDevice());
            unsigned r = info.probed ? info.preferredSampleRate : 0;
            if (r == 0 && info.probed && !info.sampleRates.empty()) r = info.sampleRates.back();
            if (r != 0) {
                rate = gDeviceRate = r;
                return {};
            }
            if (attempt + 1 >= kQueryTries) return failure("the output device reports no sample rate");
        } catch (const RtAudioError& e) {
            if (attempt + 1 >= kQueryTries) return failure(e);
        }
        pause_between_tries();
    }
}

UnitStatus set_mono_float_format(OutputUnit& unit, double rate) {
    if (!(rate >= 1000 && rate <= 1000000)) return failure("unusable sample rate");
    unit.rate = rate;
    return {};
}

UnitStatus initialize_unit(OutputUnit& unit) {
    if (!unit.proc || unit.rate == 0) return failure("unit not set up");
    if (unit.backend == UnitBackend::pull) {
        unit.open = true;
        return {};
    }
    for (int attempt = 0;; ++attempt) {
        try {
            RtAudio::StreamParameters out;
            out.deviceId = unit.rt->getDefaultOutputDevice();
            out.nChannels = 1;
            unsigned int frames = 512;
            RtAudio::StreamOptions options;
            options.streamName = unit.name;
            unit.rt->openStream(&out, nullptr, RTAUDIO_FLOAT32, static_cast<unsigned>(unit.rate), &frames,
                                rt_callback, &unit, &options);
            unit.open = true;
            return {};
        } catch (const RtAudioError& e) {
            if (attempt + 1 >= kQueryTries) return failure(e);
        }
        pause_between_tries();
    }
}

UnitStatus start_unit(OutputUnit& unit) {
    if (!unit.open) return failure("unit not initialized");
    if (unit.backend == UnitBackend::pull) {
        unit.gate = true;
        return {};
    }
    std::lock_guard<std::mutex> lock(unit.control);
    unit.gate = true;
    try {
        if (!unit.rt->isStreamRunning()) unit.rt->startStream();
        return {};
    } catch (const RtAudioError& e) {
        unit.gate = false;
        return failure(e);
    }
}

UnitStatus stop_unit(OutputUnit& unit) {
    unit.gate = false;
    // Inside the unit's own callback the server must not be asked to stop the stream: closing the gate is
    // enough, and the stream renders silence until the next start or a stop from another thread.
    if (unit.backend == UnitBackend::pull || tRendering == &unit || !unit.open) return {};
    std::lock_guard<std::mutex> lock(unit.control);
    try {
        if (unit.rt->isStreamRunning()) unit.rt->stopStream();
        return {};
    } catch (const RtAudioError& e) {
        return failure(e);
    }
}

bool unit_running(const OutputUnit& unit) { return unit.gate.load(std::memory_order_relaxed); }

void uninitialize_unit(OutputUnit& unit) {
    unit.gate = false;
    if (unit.backend == UnitBackend::system && unit.open) {
        std::lock_guard<std::mutex> lock(unit.control);
        try {
            if (unit.rt->isStreamOpen()) unit.rt->closeStream();
        } catch (const RtAudioError&) {
        }
    }
    unit.open = false;
}

void dispose_unit(OutputUnit*& unit) {
    if (!unit) return;
    OutputUnit* u = unit;
    uninitialize_unit(*u);
    std::erase_if(gUnits, [u](const std::unique_ptr<OutputUnit>& p) { return p.get() == u; });
    unit = nullptr;
}

bool pull_unit(OutputUnit& unit, std::span<float> out) {
    if (!unit.open || !unit.gate.load(std::memory_order_relaxed)) return false;
    render_through(unit, out.data(), static_cast<std::uint32_t>(out.size()));
    return true;
}

std::uint32_t last_callback_frames(const OutputUnit& unit) { return unit.frames.load(std::memory_order_relaxed); }
