// MIDI input on RtMidi; the only file that includes RtMidi.h. The services call back on their own threads (for
// JACK the server's process thread, which must never wait or start and stop streams), so each source's messages
// go through a lock-free queue to one MIDI thread of our own that runs the handler.
#include "live/midi_input.h"

#include <rtmidi/RtMidi.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <string>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "sound/bounded_call.h"
#include "live/midi.h"
#include "sound/output_unit.h"
#include "sound/sound_servers.h"
#include "core/console.h"

namespace {

struct Message {
    std::uint8_t length = 0;
    std::uint8_t bytes[3] = {};
};

// Single producer (the service's callback), single consumer (the MIDI thread).
struct Queue {
    static constexpr std::uint32_t kSize = 256;
    std::array<Message, kSize> slots{};
    std::atomic<std::uint32_t> head{0}, tail{0};

    void push(const std::vector<unsigned char>& m) {
        const std::uint32_t h = head.load(std::memory_order_relaxed);
        if (h - tail.load(std::memory_order_acquire) >= kSize) return;  // full: the message is dropped
        Message& s = slots[h % kSize];
        s.length = static_cast<std::uint8_t>(m.size() < 3 ? m.size() : 3);
        for (std::uint8_t i = 0; i < s.length; ++i) s.bytes[i] = m[i];
        head.store(h + 1, std::memory_order_release);
    }
    bool pop(Message& out) {
        const std::uint32_t t = tail.load(std::memory_order_relaxed);
        if (t == head.load(std::memory_order_acquire)) return false;
        out = slots[t % kSize];
        tail.store(t + 1, std::memory_order_release);
        return true;
    }
};

struct Source {
    std::unique_ptr<RtMidiIn> in;
    Queue queue;
};

std::vector<std::shared_ptr<Source>> gSources;  // shared with a close that outlives the list
std::mutex gSourcesLock;  // the list's changes, against a close at a signal
std::jthread gMidiThread;  // joins before the sources go, also when the program ends without disposeNFMIDI

void on_message(double, std::vector<unsigned char>* message, void* user) {
    if (message && !message->empty()) static_cast<Source*>(user)->queue.push(*message);
}

// Each message arrives as one packet of one message.
void midi_thread(std::stop_token stop) {
    while (!stop.stop_requested()) {
        bool any = false;
        Message m;
        for (auto& s : gSources)
            while (s->queue.pop(m)) {
                any = true;
                MidiPacket p{0, m.length, m.bytes};
                midiReadProc(std::span<const MidiPacket>(&p, 1));
            }
        if (!any) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The MIDI system LUMENTROVE_MIDI asks for: jack, alsa or none; empty: both.
std::string midi_choice() {
    std::string c;
    if (const char* v = std::getenv("LUMENTROVE_MIDI")) c = v;
    for (char& ch : c) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return c;
}

void ignore_midi_error(RtMidiError::Type, const std::string&, void*) {}

using Sources = std::vector<std::shared_ptr<Source>>;

// Opens every source of one service into `into`; a service that is missing or fails adds none.
void open_sources(RtMidi::Api api, Sources& into) {
    try {
        RtMidiIn probe(api, "MIDI_Client");
        probe.setErrorCallback(ignore_midi_error);
        const unsigned count = probe.getPortCount();
        for (unsigned p = 0; p < count; ++p) {
            auto s = std::make_unique<Source>();
            s->in = std::make_unique<RtMidiIn>(api, "MIDI_Client");
            s->in->setErrorCallback(ignore_midi_error);
            s->in->ignoreTypes(true, true, true);
            s->in->setCallback(on_message, s.get());
            s->in->openPort(p, "MIDI_Input");
            into.push_back(std::move(s));
        }
    } catch (const RtMidiError&) {
    }
}

}  // namespace

// The services are asked with the set-up time limit: sources found in time are used; a server that does not
// answer leaves MIDI off, and what it may still open later is left to it.
void createNFMIDI() {
    {
        std::lock_guard<std::mutex> lock(gSourcesLock);
        gSources.clear();
    }
    auto found = std::make_shared<Sources>();
    const std::string wanted = midi_choice();
    const bool ask_jack = (wanted.empty() || wanted == "jack") && !jack_did_not_answer();
    const bool ask_alsa = wanted.empty() || wanted == "alsa";
    const bool in_time = run_bounded(
        [found, ask_jack, ask_alsa] {
            if (ask_jack && jack_server_running()) open_sources(RtMidi::UNIX_JACK, *found);
            if (ask_alsa && alsa_sequencer_present()) open_sources(RtMidi::LINUX_ALSA, *found);
        },
        server_call_limit());
    if (in_time) {
        std::lock_guard<std::mutex> lock(gSourcesLock);
        gSources = std::move(*found);
    } else {
        con.printf("can't open MIDI input: the MIDI server did not answer within %s; MIDI is off\n",
                   limit_text().c_str());
    }
    con.printf("MIDI Sources: %ld\n", static_cast<long>(gSources.size()));
    gMidiThread = std::jthread(midi_thread);
    omni = 1;
}

void disposeNFMIDI() {
    if (gMidiThread.joinable()) {
        gMidiThread.request_stop();
        gMidiThread.join();
    }
    std::lock_guard<std::mutex> lock(gSourcesLock);
    for (auto& s : gSources) {
        if (!s->in) continue;
        try {
            s->in->cancelCallback();
            s->in->closePort();
        } catch (const RtMidiError&) {
        }
    }
    gSources.clear();
}

std::vector<std::function<void()>> midi_closes_for_exit() {
    std::vector<std::function<void()>> closes;
    std::lock_guard<std::mutex> lock(gSourcesLock);
    for (auto& s : gSources) {
        // Destroying the input closes its client on the server; the MIDI thread reads only the queue.
        std::shared_ptr<RtMidiIn> in(std::move(s->in));
        if (!in) continue;
        // The source stays with its close: a late callback of the input still finds its queue.
        closes.emplace_back([in, source = s]() mutable {
            try {
                in->cancelCallback();
                in->closePort();
            } catch (const RtMidiError&) {
            }
            in.reset();
            source.reset();
        });
    }
    return closes;
}
