// Output units on RtAudio (one RtAudio instance, so one independent stream, per unit), and the pull backend of
// the unit tests. This is the only file that includes RtAudio.h.
#include "sound/output_unit.h"

#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sound/bounded_call.h"
#include "sound/sound_servers.h"
#include "core/realtime.h"

struct OutputUnit {
    UnitBackend backend = UnitBackend::system;
    std::string name;                     // client name on the server
    std::unique_ptr<RtAudio> rt;          // the stream (system backend)
    RenderProc proc = nullptr;
    void* context = nullptr;
    double rate = 0;                      // Hz, from set_mono_float_format
    unsigned channels = 1;                // of the stream: 2 carry the same samples on a stereo output
    std::atomic<bool> open{false};        // the stream is open and running (it renders silence while gated)
    std::atomic<bool> abandoned{false};   // a server call never returned: the unit is left to that call
    std::atomic<bool> gate{false};        // the callback is called while set; cleared by a stop
    std::atomic<std::uint32_t> frames{0}; // frame count of the latest callback
    std::array<float, 4096> mono{};       // one block of the callback's samples, before they go to two channels
};

namespace {

UnitBackend gBackend = UnitBackend::system;
double gPullRate = 44100;
RtAudio::Api gFoundApi = RtAudio::UNSPECIFIED;
unsigned gDeviceId = 0;      // the output device every stream uses
unsigned gDeviceChannels = 1;
bool gFound = false;        // an output device was found; asked once, since every unit uses the same one
bool gSearched = false;
bool gJackSilent = false;   // the JACK server took a call and never answered
std::string gSearchReport;  // what the search tried and why each system gave no output
unsigned gDeviceRate = 0;   // its rate (Hz), read once: it does not change during the run
// Owns every unit until it is disposed; a server call that never returned shares the unit it works on.
std::vector<std::shared_ptr<OutputUnit>> gUnits;
std::mutex gUnitsLock;  // the list, between the window thread and a close at a signal

// A busy server can miss one call (JACK answers each query from a short-lived client of its own), so calls are
// made a few times before they count as failed.
constexpr int kQueryTries = 3;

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
UnitStatus timed_out() {
    return UnitStatus{kUnitTimedOut, "the audio server did not answer within " + limit_text()};
}

// Runs the unit's callback, or writes silence while its gate is closed.
void render_through(OutputUnit& u, float* out, std::uint32_t n) {
    u.frames.store(n, std::memory_order_relaxed);
    if (!u.gate.load(std::memory_order_acquire)) {
        std::fill(out, out + n, 0.0f);
        return;
    }
    const RealtimeSection inside_callback;
    u.proc(u.context, out, n);
}

// Two-channel streams get each mono block on both channels.
int rt_callback(void* out, void*, unsigned int frames, double, RtAudioStreamStatus, void* user) {
    OutputUnit& u = *static_cast<OutputUnit*>(user);
    float* o = static_cast<float*>(out);
    if (u.channels == 1) {
        render_through(u, o, frames);
        return 0;
    }
    for (unsigned done = 0; done < frames;) {
        const unsigned n = std::min<unsigned>(frames - done, static_cast<unsigned>(u.mono.size()));
        render_through(u, u.mono.data(), n);
        for (unsigned k = 0; k < n; ++k)
            for (unsigned c = 0; c < u.channels; ++c) o[(done + k) * u.channels + c] = u.mono[k];
        done += n;
    }
    return 0;
}

std::string system_name(RtAudio::Api api) {
    switch (api) {
        case RtAudio::UNIX_JACK: return "JACK";
        case RtAudio::LINUX_PULSE: return "PulseAudio";
        case RtAudio::LINUX_ALSA: return "ALSA";
        default: return RtAudio::getApiDisplayName(api);
    }
}

// The systems to try, in order: the one LUMENTROVE_AUDIO names, or JACK, PulseAudio, ALSA.
std::vector<RtAudio::Api> systems_to_try(std::string& refused) {
    const AudioChoice c = audio_choice();
    if (c.system == "none") return {};
    if (c.system.empty()) return {RtAudio::UNIX_JACK, RtAudio::LINUX_PULSE, RtAudio::LINUX_ALSA};
    for (RtAudio::Api api : {RtAudio::UNIX_JACK, RtAudio::LINUX_PULSE, RtAudio::LINUX_ALSA})
        if (RtAudio::getApiName(api) == c.system) return {api};
    refused = "LUMENTROVE_AUDIO=" + c.system + " is not one of jack, pulse, alsa, none";
    return {};
}

// The device LUMENTROVE_AUDIO_DEVICE names (its number, or a part of its name), or the system's default output.
bool choose_device(RtAudio& probe, unsigned& id, std::string& why) {
    const unsigned count = probe.getDeviceCount();
    if (count == 0) {
        why = probe.getCurrentApi() == RtAudio::LINUX_ALSA ? "no sound card" : "no server running";
        return false;
    }
    const std::string wanted = audio_choice().device;
    if (wanted.empty()) {
        id = probe.getDefaultOutputDevice();
        return true;
    }
    for (unsigned d = 0; d < count; ++d) {
        RtAudio::DeviceInfo info = probe.getDeviceInfo(d);
        if (!info.probed || info.outputChannels == 0) continue;
        if (std::to_string(d) == wanted || info.name.find(wanted) != std::string::npos) {
            id = d;
            return true;
        }
    }
    why = "no output device named \"" + wanted + "\"";
    return false;
}

struct Found {
    RtAudio::Api api = RtAudio::UNSPECIFIED;
    unsigned device = 0, channels = 1, rate = 0;
    std::string why;  // when nothing usable was found
    bool ok = false;
    bool timed_out = false;
};

// One system's output device, asked once with the time limit.
Found probe_system(RtAudio::Api api) {
    auto result = std::make_shared<Found>();
    result->api = api;
    const bool in_time = run_bounded(
        [result, api] {
            Found& f = *result;
            for (int attempt = 0; attempt < kQueryTries; ++attempt) {
                if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
                try {
                    RtAudio probe(api);
                    probe.showWarnings(false);
                    unsigned id = 0;
                    if (!choose_device(probe, id, f.why)) continue;
                    RtAudio::DeviceInfo info = probe.getDeviceInfo(id);
                    if (!info.probed || info.outputChannels == 0) {
                        f.why = "no output device";
                        continue;
                    }
                    f.device = id;
                    f.channels = std::min(info.outputChannels, 2u);
                    f.rate = info.preferredSampleRate;
                    if (f.rate == 0 && !info.sampleRates.empty()) f.rate = info.sampleRates.back();
                    f.ok = f.rate != 0;
                    if (f.ok) return;
                    f.why = "no sample rate";
                } catch (const RtAudioError&) {
                    f.why = "no server or device";
                }
            }
        },
        server_call_limit());
    if (!in_time) {
        Found late;
        late.api = api;
        late.why = "no answer within " + limit_text();
        late.timed_out = true;
        return late;
    }
    return *result;
}

}  // namespace

std::string limit_text() {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", static_cast<double>(server_call_limit().count()) / 1000.0);
    return text;
}

void set_unit_backend(UnitBackend backend) { gBackend = backend; }
void set_pull_sample_rate(double rate) { gPullRate = rate; }

AudioChoice audio_choice() {
    AudioChoice c;
    if (const char* v = std::getenv("LUMENTROVE_AUDIO")) c.system = v;
    if (const char* v = std::getenv("LUMENTROVE_AUDIO_DEVICE")) c.device = v;
    for (char& ch : c.system) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return c;
}

bool find_output_unit() {
    if (gBackend == UnitBackend::pull || gFound) return true;
    if (gSearched) return false;
    gSearched = true;
    quiet_sound_libraries();
    std::string refused;
    const std::vector<RtAudio::Api> apis = systems_to_try(refused);
    if (!refused.empty()) {
        gSearchReport = refused;
        return false;
    }
    if (apis.empty()) {
        gSearchReport = "sound switched off by LUMENTROVE_AUDIO=none";
        return false;
    }
    std::string tried;
    for (RtAudio::Api api : apis) {
        const Found f = probe_system(api);
        if (f.timed_out && api == RtAudio::UNIX_JACK) gJackSilent = true;
        if (f.ok) {
            gFoundApi = f.api;
            gDeviceId = f.device;
            gDeviceChannels = f.channels;
            gDeviceRate = f.rate;
            gFound = true;
            return true;
        }
        if (!tried.empty()) tried += ", ";
        tried += system_name(api) + ": " + f.why;
    }
    gSearchReport = "tried " + tried;
    return false;
}

const std::string& output_search_report() { return gSearchReport; }
bool jack_did_not_answer() { return gJackSilent; }

UnitStatus new_output_unit(OutputUnit*& unit, const char* name) {
    auto u = std::make_shared<OutputUnit>();
    u->backend = gBackend;
    u->name = name;
    if (u->backend == UnitBackend::system) {
        if (!gFound) return failure("no output device");
        try {
            u->rt = std::make_unique<RtAudio>(gFoundApi);
            u->rt->showWarnings(false);
        } catch (const RtAudioError& e) {
            return failure(e);
        }
    }
    unit = u.get();
    std::lock_guard<std::mutex> lock(gUnitsLock);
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
    if (gDeviceRate == 0) return failure("the output device reports no sample rate");
    rate = gDeviceRate;
    return {};
}

UnitStatus set_mono_float_format(OutputUnit& unit, double rate) {
    if (!(rate >= 1000 && rate <= 1000000)) return failure("unusable sample rate");
    unit.rate = rate;
    return {};
}

namespace {

std::shared_ptr<OutputUnit> shared_unit(const OutputUnit& unit) {
    std::lock_guard<std::mutex> lock(gUnitsLock);
    for (auto& p : gUnits)
        if (p.get() == &unit) return p;
    return nullptr;
}

// Opens the unit's stream and starts it rendering silence; a busy server may miss a call, so it is asked a few
// times. Runs on the bounded call's thread.
UnitStatus open_and_start(OutputUnit& unit) {
    for (int attempt = 0;; ++attempt) {
        try {
            RtAudio::StreamParameters out;
            out.deviceId = gDeviceId;
            out.nChannels = gDeviceChannels;
            unsigned int frames = 512;
            RtAudio::StreamOptions options;
            options.streamName = unit.name;
            unit.channels = gDeviceChannels;
            unit.rt->openStream(&out, nullptr, RTAUDIO_FLOAT32, static_cast<unsigned>(unit.rate), &frames,
                                rt_callback, &unit, &options);
            unit.rt->startStream();
            return {};
        } catch (const RtAudioError& e) {
            if (unit.rt->isStreamOpen()) unit.rt->closeStream();
            if (attempt + 1 >= kQueryTries) return failure(e);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace

UnitStatus initialize_unit(OutputUnit& unit) {
    if (!unit.proc || unit.rate == 0) return failure("unit not set up");
    if (unit.backend == UnitBackend::pull) {
        unit.open = true;
        return {};
    }
    std::shared_ptr<OutputUnit> keep = shared_unit(unit);
    auto status = std::make_shared<UnitStatus>();
    if (!run_bounded([keep, status] { *status = open_and_start(*keep); }, server_call_limit())) {
        unit.abandoned = true;
        return timed_out();
    }
    if (*status) unit.open = true;
    return *status;
}

UnitStatus start_unit(OutputUnit& unit) {
    if (!unit.open) return failure("unit not initialized");
    unit.gate.store(true, std::memory_order_release);
    return {};
}

UnitStatus stop_unit(OutputUnit& unit) {
    // The stream runs from set-up to release, so a stop only closes the gate: it never waits for the server,
    // and inside the unit's own callback it takes effect from the next block.
    unit.gate.store(false, std::memory_order_release);
    return {};
}

bool unit_running(const OutputUnit& unit) { return unit.gate.load(std::memory_order_acquire); }

void (*fade_wait)() = [] { std::this_thread::sleep_for(std::chrono::microseconds(20000)); };

namespace {

// Stops and closes the unit's stream within the set-up limit; a server that does not answer keeps the unit.
void close_stream(const std::shared_ptr<OutputUnit>& keep) {
    OutputUnit& unit = *keep;
    unit.gate = false;
    if (unit.backend == UnitBackend::system && unit.open.exchange(false) && !unit.abandoned) {
        const bool in_time = run_bounded(
            [keep] {
                // Closing a running stream stops it without waiting for a drain (RtAudio's JACK stop waits on a
                // condition it does not lock).
                try {
                    if (keep->rt->isStreamOpen()) keep->rt->closeStream();
                } catch (const RtAudioError&) {
                }
            },
            server_call_limit());
        if (!in_time) unit.abandoned = true;
    }
}

}  // namespace

void uninitialize_unit(OutputUnit& unit) {
    if (auto keep = shared_unit(unit)) close_stream(keep);
    unit.open = false;
}

std::vector<std::function<void()>> stream_closes_for_exit() {
    std::vector<std::shared_ptr<OutputUnit>> units;
    {
        std::lock_guard<std::mutex> lock(gUnitsLock);
        units = gUnits;
    }
    std::vector<std::function<void()>> closes;
    for (auto& keep : units) {
        OutputUnit& unit = *keep;
        unit.gate = false;
        if (unit.backend != UnitBackend::system || !unit.open.exchange(false) || unit.abandoned) continue;
        unit.abandoned = true;  // the stream belongs to its close from now on
        closes.emplace_back([keep] {
            try {
                if (keep->rt->isStreamOpen()) keep->rt->closeStream();
            } catch (const RtAudioError&) {
            }
        });
    }
    return closes;
}

void dispose_unit(OutputUnit*& unit) {
    if (!unit) return;
    OutputUnit* u = unit;
    uninitialize_unit(*u);
    std::lock_guard<std::mutex> lock(gUnitsLock);
    std::erase_if(gUnits, [u](const std::shared_ptr<OutputUnit>& p) { return p.get() == u; });
    unit = nullptr;
}

bool pull_unit(OutputUnit& unit, std::span<float> out) {
    if (!unit.open || !unit.gate.load(std::memory_order_acquire)) return false;
    render_through(unit, out.data(), static_cast<std::uint32_t>(out.size()));
    return true;
}

std::uint32_t last_callback_frames(const OutputUnit& unit) { return unit.frames.load(std::memory_order_relaxed); }
