// MIDI control: keys from C3 to C5 laid over the sound's duration move the live cursor, pitch bend nudges it,
// the modulation wheel sweeps a band of partials, releasing the keys or the sustain pedal stops the sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/relaxed.h"

extern Relaxed<std::uint8_t> omni;     // 1 = every channel is accepted
extern Relaxed<std::uint8_t> channel;  // the only channel accepted without omni
extern Relaxed<float> pitchf;          // note number of the key that sets the position
extern Relaxed<float> bendf;           // pitch-bend offset in notes, -1 ... +1
constexpr int kKeySlots = 16;          // slot 0 always holds 0; at most 15 keys are tracked
extern std::uint8_t keystack[kKeySlots];

// One packet: its time stamp and the bytes of one or more messages, status byte first.
struct MidiPacket {
    std::uint64_t timeStamp = 0;
    std::uint16_t length = 0;
    const std::uint8_t* data = nullptr;
};

// The read callback: acts on the first message of each packet, in order.
void midiReadProc(std::span<const MidiPacket> packets);
// One packet of `length` bytes.
void midi_packet(const std::uint8_t* data, std::size_t length);

// The position of note x (a key plus the bend): C3 the start of the sound, C5 and above its end less 512 frames.
float key_to_time(float x);

// Every value above and the wheel position `mmif` to their start-up defaults (omni 0, channel 0, empty stack).
void reset_midi_state();
