// The MIDI message handler; it runs on the MIDI thread, beside the window and audio threads. It reads the
// partials only through the published play model and posts its notices for the window thread to print.
#include "live/midi.h"

#include <bitset>

#include "sound/output_unit.h"
#include "live/play_model.h"
#include "live/transport.h"
#include "sound/window_hooks.h"
#include "core/notices.h"
#include "core/play_display.h"
#include "core/settings.h"
#include "core/table.h"

Relaxed<std::uint8_t> omni = 0;
Relaxed<std::uint8_t> channel = 0;
Relaxed<float> pitchf = 0;
Relaxed<float> bendf = 0;
// Slots 1 to hold list the held keys in the order they were pressed, and the last one sets the
// position.
std::uint8_t keystack[kKeySlots] = {};

namespace {

// Keys pressed while the stack was full: ignored, and so are their releases.
std::bitset<128> gIgnoredKeys;

// The bend is added in notes before the mapping to time, so a full bend moves the position as far
// as the neighbouring key would.
void move_to(float note) {
    const float t = key_to_time(note + bendf);
    wgen.time = t;
    mmotion();
}

void stop_cursor_generator() {
    // State 3 asks the audio callback for a fade-out, which it can only render while the unit
    // still runs, so the unit is stopped after the wait.
    wgen.state = 3;
    gPlayDisplay.liveSynth = 0;
    fade_wait();
    if (wgen.unit) stop_unit(*wgen.unit);
    wgen.playing = 0;
    wgen.midi_started = 0;
}

void note_on(std::uint8_t k) {
    // hold stops at 15, the last index of keystack, so the write to keystack[hold] below stays in
    // bounds.
    if (hold >= kKeySlots - 1) {
        gIgnoredKeys.set(k);
        return;
    }
    prev_hold = hold;
    hold += 1;
    pitchf = k;
    // The position is set before pplay, so the generator starts at this key's time.
    move_to(k);
    if (dbp) post_notice("time = %f\n", static_cast<double>(wgen.time));
    // Only the first key starts the generator; further keys just move the one already sounding.
    if (hold == 1 && prev_hold == 0) {
        gPlayDisplay.liveSynth = 1;
        pplay(0, 1);
        if (dbp) post_notice("||||||||||||||||||\n");
    }
    keystack[hold] = k;
    move_to(k);
    if (dbp) post_notice("HOLD = %d\n", static_cast<int>(hold));
}

void note_off(std::uint8_t k, bool velocity_zero) {
    if (gIgnoredKeys.test(k)) {
        gIgnoredKeys.reset(k);
        return;
    }
    if (hold >= 1) {
        const int top = hold;
        for (int j = 1; j <= top; ++j) {
            if (keystack[j] != k) continue;
            // Closes the gap: with 50, 55, 60 held, releasing 55 leaves 50, 60, 60, and
            // keystack[top - 1] is then 60, the newest key still down. The stale last slot is
            // overwritten by the next press.
            for (int s = j; s < top; ++s) keystack[s] = keystack[s + 1];
            break;
        }
        pitchf = keystack[top - 1];
        move_to(pitchf);
        prev_hold = hold;
        hold -= 1;
        if (velocity_zero && dbp) post_notice("HOLD = %d\n", static_cast<int>(hold));
    }
    if (velocity_zero && hold == 0) {
        stop_cursor_generator();
        if (dbp) post_notice("*****************\n");
    }
}

void control_change(std::uint8_t c, std::uint8_t v) {
    if (c == 1) {
        mmif = v / 127.0f;
        mmotion();
        post_notice("mod:%f\n", static_cast<double>(mmif));
    } else if (c == 11) {
        post_notice("xpr:%f\n", 1.0 + 3.0 * v / 127.0);
    } else if (c == 64 && v == 0) {
        hold = 0;
        prev_hold = 0;
        if (wgen.state != 0) stop_cursor_generator();
    }
}

void handle_message(const std::uint8_t* d, std::size_t len) {
    const std::uint8_t status = d[0];
    // System messages carry no channel in their low four bits, so they leave before the channel
    // test.
    if (status >= 0xF0) return;
    if (dbp) post_notice("Channel: %x, Message: %x\n", status & 0x0F, status >> 4);
    if (!omni && (status & 0x0F) != channel) return;
    if (status < 0x80) return;
    // The masks keep key numbers below 128, the size of gIgnoredKeys.
    const std::uint8_t d1 = len > 1 ? d[1] & 0x7F : 0, d2 = len > 2 ? d[2] & 0x7F : 0;
    switch (status & 0xF0) {
        case 0x90:
            if (len < 3) return;
            if (d2 > 0)
                note_on(d1);
            else
                note_off(d1, true);
            break;
        case 0x80:
            if (len < 3) return;
            note_off(d1, false);
            break;
        case 0xB0:
            if (len < 3) return;
            control_change(d1, d2);
            break;
        case 0xE0:
            if (len < 3) return;
            // The 14-bit value is centred on 8192 and scaled by 1/8192: bytes 0, 64 give 0, bytes
            // 0, 0 give -1, and 127, 127 just under 1.
            bendf = static_cast<float>(d1 + 128 * d2 - 8192) * 0.00012207031f;
            move_to(pitchf);
            break;
        default:
            break;
    }
}

}  // namespace

// Linear from note 48 at the start to 72 at E: for a sound from 0 to 10 s at R 44100, E is about
// 9.988 and note 60 gives about 4.994 s.
float key_to_time(float x) {
    const PlayModelHold model;
    const float start = model->sndstart;
    const float E = static_cast<float>(model->sndlen - 512.0 / R);
    if (x >= 72) return E;
    return start + (x - 48) * (E - start) / 24;
}

void midi_packet(const std::uint8_t* data, std::size_t length) {
    if (midi && data && length > 0) handle_message(data, length);
    // The key stack is forgotten once the generator was stopped by other means.
    if (hold != 0 && !wgen.playing) {
        prev_hold = 0;
        hold = 0;
    }
    if (hold == 0) prev_hold = 0;
}

void midiReadProc(std::span<const MidiPacket> packets) {
    for (const MidiPacket& p : packets) midi_packet(p.data, p.length);
}

void reset_midi_state() {
    omni = 0;
    channel = 0;
    pitchf = 0;
    bendf = 0;
    mmif = 0;
    for (auto& k : keystack) k = 0;
    gIgnoredKeys.reset();
}
