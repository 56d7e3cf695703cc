// The MIDI handler, called with packets as the MIDI thread delivers them: keys to times, the key stack, bend,
// sustain, velocity 0, the MIDI switch and the first message of a packet.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <initializer_list>
#include <thread>

#include "live_fixture.h"

namespace {

// Fixture for the handler tests: two steady partials of 2 s, with the MIDI switch on and any
// channel accepted. The tests call midiReadProc on their own thread and read the globals right
// after it, so the effect of a message must be complete when the call returns.
class Midi : public LiveTest {
protected:
    void SetUp() override {
        LiveTest::SetUp();
        steady_partials({1000, 2000}, 2.0f);
        midi = 1;
        omni = 1;
    }
    // Delivers one message as a packet of its own. The packet holds only a pointer to the bytes,
    // so b has to live until midiReadProc has returned.
    static void send(std::initializer_list<std::uint8_t> bytes) {
        std::vector<std::uint8_t> b(bytes);
        MidiPacket p{0, static_cast<std::uint16_t>(b.size()), b.data()};
        midiReadProc(std::span<const MidiPacket>(&p, 1));
    }
    // The time that the top key reaches: the 2.0 s of SetUp less 512 / 44100, about 0.0116, which
    // gives about 1.9884.
    static float end_time() { return static_cast<float>(2.0 - 512.0 / 44100); }
};

TEST_F(Midi, Key60PlacesTheCursorAtTheMiddleOfTheSpan) {
    send({0x90, 60, 100});
    // Keys 48 to 72 spread evenly over the span, so key 60 lies at (60 - 48) / 24 = 0.5 of it,
    // about 0.994 s.
    EXPECT_FLOAT_EQ(wgen.time, end_time() / 2);
    EXPECT_EQ(wgen.playing, 1);
    EXPECT_EQ(wgen.midi_started, 1);
    EXPECT_EQ(gPlayDisplay.liveSynth, 1);
    EXPECT_EQ(hold, 1);
    EXPECT_EQ(pcandidates[0].active, 1);
    EXPECT_FLOAT_EQ(pcandidates[1].freq, 2000);
    // cursor_u is a fraction of the full 2 s and not of end_time(), so half the span appears as a
    // quarter of its value.
    EXPECT_FLOAT_EQ(gPlayDisplay.cursor_u, end_time() / 4);
    EXPECT_FLOAT_EQ(key_to_time(48), 0);
    EXPECT_FLOAT_EQ(key_to_time(72), end_time());
    // A key above 72 is held at the end of the span instead of running past it.
    EXPECT_FLOAT_EQ(key_to_time(90), end_time());
}

TEST_F(Midi, AReleasedKeyGivesThePositionBackToTheOneBelowAndTheLastSilences) {
    send({0x90, 60, 100});
    send({0x90, 64, 100});
    EXPECT_FLOAT_EQ(wgen.time, key_to_time(64));
    EXPECT_EQ(hold, 2);
    send({0x80, 64, 0});
    EXPECT_FLOAT_EQ(wgen.time, key_to_time(60));
    EXPECT_EQ(hold, 1);
    send({0x80, 60, 0});
    EXPECT_EQ(hold, 0);
    // A time before sndstart is how the cursor is parked with no key down; the candidates are
    // switched off along with it.
    EXPECT_LT(wgen.time, sndstart);
    EXPECT_EQ(pcandidates[0].active, 0);
    EXPECT_EQ(pcandidates[1].active, 0);
    EXPECT_EQ(wgen.playing, 1);  // a note-off leaves the generator running silently
    // The first two blocks are thrown away unchecked; silence is required from the third one on.
    pull(wgen.unit);
    pull(wgen.unit);
    EXPECT_EQ(peak(pull(wgen.unit)), 0.0f);
}

TEST_F(Midi, ReleasingAKeyBelowTheTopKeepsTheTopsPosition) {
    send({0x90, 60, 100});
    send({0x90, 64, 100});
    send({0x90, 67, 100});
    send({0x80, 60, 0});
    // The stack counts from 1. Taking out the lowest key shifts the others down one place, so 64
    // and 67 move to 1 and 2 while the top key still sets the time.
    EXPECT_EQ(keystack[1], 64);
    EXPECT_EQ(keystack[2], 67);
    EXPECT_FLOAT_EQ(wgen.time, key_to_time(67));
}

TEST_F(Midi, AFullBendOnKey48MovesJustUnderOneKey) {
    send({0x90, 48, 100});
    // The bend is 14 bits with the low seven first: 127 + 127 * 128 = 16383, less the centre 8192,
    // is 8191. Divided by 8192 that stays just under 1, and one key is end_time() / 24.
    send({0xE0, 127, 127});
    EXPECT_FLOAT_EQ(bendf, 8191.0f / 8192);
    EXPECT_NEAR(wgen.time, end_time() / 24 * 8191 / 8192, 1e-6);
    // 0 + 64 * 128 = 8192 is the centre, so the bend is zero again and key 48 returns to the
    // start.
    send({0xE0, 0, 64});
    EXPECT_FLOAT_EQ(wgen.time, 0);
}

TEST_F(Midi, SustainReleaseStopsTheSoundAndTheNextKeyStartsItAgain) {
    send({0x90, 60, 100});
    send({0x90, 62, 100});
    send({0xB0, 64, 127});
    EXPECT_EQ(wgen.playing, 1);
    // Controller 64 going to 0 drops both held keys without a note-off for either, and unlike a
    // note-off it also stops the generator.
    send({0xB0, 64, 0});
    EXPECT_EQ(hold, 0);
    EXPECT_EQ(wgen.playing, 0);
    EXPECT_EQ(gPlayDisplay.liveSynth, 0);
    EXPECT_TRUE(pull(wgen.unit).empty());
    send({0x90, 65, 100});
    EXPECT_EQ(wgen.playing, 1);
    EXPECT_EQ(wgen.state, 1);
    EXPECT_EQ(hold, 1);
}

TEST_F(Midi, VelocityZeroWithNoKeyHeldStopsTheGeneratorAlsoWhenTheMouseDrivesIt) {
    // The generator is started here without a key, so the note-on with velocity 0 finds an empty
    // stack. It must stop the sound even then, where a plain 0x80 release would leave it running.
    pplay(0.5f, 0);
    ASSERT_EQ(wgen.playing, 1);
    send({0x90, 60, 0});
    EXPECT_EQ(wgen.playing, 0);
    EXPECT_EQ(wgen.state, 3);
    EXPECT_TRUE(pull(wgen.unit).empty());
    send({0x90, 60, 100});
    send({0x90, 60, 0});  // a velocity-0 note-on releasing the last key also stops
    EXPECT_EQ(wgen.playing, 0);
}

TEST_F(Midi, WithMidiOffNothingHappensAndNothingIsPrinted) {
    midi = 0;
    dbp = 1;
    // A note-on, the wheel, a bend and a sustain release: one message for each kind of state
    // checked below, so a branch that ignored the switch would show.
    for (auto m : {std::vector<std::uint8_t>{0x90, 60, 100}, {0xB0, 1, 64}, {0xE0, 0, 127}, {0xB0, 64, 0}}) {
        MidiPacket p{0, static_cast<std::uint16_t>(m.size()), m.data()};
        midiReadProc(std::span<const MidiPacket>(&p, 1));
    }
    EXPECT_EQ(printed(), "");
    EXPECT_EQ(wgen.playing, 0);
    EXPECT_EQ(hold, 0);
    EXPECT_EQ(bendf, 0.0f);
    EXPECT_EQ(mmif, 0.0f);
}

TEST_F(Midi, APacketActsOnItsFirstMessageOnly) {
    std::vector<std::uint8_t> two{0x90, 60, 100, 0x90, 64, 100};
    std::vector<std::uint8_t> one{0xB0, 1, 127};
    // The first packet has two note-ons in its 6 bytes and only key 60 may reach the stack. The
    // second packet must still be read: its wheel value 127 / 127 gives 1.0.
    MidiPacket list[] = {{0, 6, two.data()}, {0, 3, one.data()}};
    midiReadProc(list);
    EXPECT_EQ(hold, 1);
    EXPECT_EQ(keystack[1], 60);
    EXPECT_FLOAT_EQ(mmif, 1.0f);
    EXPECT_EQ(printed(), "mod:1.000000\n");
}

TEST_F(Midi, TheModulationWheelSweepsABandOfPartialsWhenItSelects) {
    steady_partials({100, 200, 300, 400}, 2.0f);
    send({0x90, 60, 100});
    wgen.mode = 1;
    // Reads the flag of the first breakpoint only, as a stand for the whole partial.
    auto selected = [] {
        std::vector<int> s;
        for (int i = 0; i < partials; ++i) s.push_back(parray[static_cast<std::size_t>(i)][0].selected);
        return s;
    };
    // The MIDI thread sounds the band at once; the flags change when the window thread applies it.
    send({0xB0, 1, 32});  // 0.25: the first half
    EXPECT_EQ(pcandidates[0].active, 1);
    EXPECT_EQ(pcandidates[2].active, 0);
    EXPECT_EQ(selected(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_TRUE(apply_wheel_band());
    EXPECT_EQ(selected(), (std::vector<int>{1, 1, 0, 0}));
    // The first call used up the waiting band, so a second one without a new wheel message has
    // nothing to apply and says so.
    EXPECT_FALSE(apply_wheel_band());
    // The new band replaces the old one: the flags of the first two partials must be cleared, not
    // just the last two set.
    send({0xB0, 1, 96});  // 0.756: the second half
    EXPECT_TRUE(apply_wheel_band());
    EXPECT_EQ(selected(), (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(pcandidates[3].active, 1);
    EXPECT_EQ(pcandidates[0].active, 0);
}

TEST_F(Midi, KeysBeyondFifteenAreIgnoredWithTheirReleases) {
    // Twenty keys, 50 to 69, for fifteen places: 50 to 64 fill the stack and 65 to 69 are dropped.
    for (std::uint8_t k = 50; k < 70; ++k) send({0x90, k, 100});
    EXPECT_EQ(hold, 15);
    EXPECT_EQ(keystack[15], 64);
    // These keys never got onto the stack, so their releases must not take off a key that did.
    for (std::uint8_t k = 69; k >= 65; --k) send({0x80, k, 0});
    EXPECT_EQ(hold, 15);
    send({0x80, 64, 0});
    EXPECT_EQ(hold, 14);
    EXPECT_FLOAT_EQ(wgen.time, key_to_time(63));
}

TEST_F(Midi, WithoutOmniOnlyTheChosenChannelCounts) {
    omni = 0;
    // The low four bits of the status byte are the channel: 0x91 is channel 1 and is refused, 0x90
    // is channel 0 and is taken.
    send({0x91, 60, 100});
    EXPECT_EQ(hold, 0);
    send({0x90, 60, 100});
    EXPECT_EQ(hold, 1);
    // A status byte without data, then a message that begins with a data byte. Neither may change
    // the stack, and the first must not be read past its single byte.
    send({0xF8});
    send({0x40, 1, 2});
    EXPECT_EQ(hold, 1);
}

// The audio thread renders the cursor stream while MIDI keys, bends and the wheel refill its candidates.
TEST_F(Midi, KeysMoveTheCursorWhileTheAudioThreadRenders) {
    send({0x90, 60, 100});
    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        while (!done) {
            pull(wgen.unit);
            ++blocks;
        }
    });
    for (int round = 0; round < 200; ++round) {
        // Round 10, and each twentieth round after it, presses key 60 while it is already held.
        // For hold to end at 1, the release that follows must not also drop the key pressed at the
        // start.
        send({0x90, static_cast<std::uint8_t>(50 + round % 20), 100});
        send({0xE0, static_cast<std::uint8_t>(round % 128), 64});
        send({0xB0, 1, static_cast<std::uint8_t>(round % 128)});
        send({0x80, static_cast<std::uint8_t>(50 + round % 20), 0});
    }
    // Round 199 leaves a bend of 199 % 128 = 71 steps above the centre; without this reset the
    // time would lie slightly off key 60.
    send({0xE0, 0, 64});
    while (blocks < 20) std::this_thread::yield();
    // Set only after at least 20 blocks, so the test cannot end before the audio thread has really
    // rendered. The join comes before the checks, so they read settled values.
    done = true;
    audio.join();
    EXPECT_EQ(hold, 1);
    EXPECT_FLOAT_EQ(wgen.time, key_to_time(60));
    EXPECT_EQ(wgen.playing, 1);
}

// The window thread removes and adds partials and republishes while the MIDI thread bends, sweeps the wheel band
// and plays keys, and the audio thread renders: the MIDI thread reads only published models, none is freed
// under it, and every sample stays finite and within the bank's reach.
TEST_F(Midi, EditsWhileTheMidiAndAudioThreadsPlay) {
    std::vector<float> freqs;
    for (int i = 0; i < 64; ++i) freqs.push_back(100.0f + 50.0f * static_cast<float>(i));
    steady_partials({}, 2.0f);
    for (float f : freqs) parray.push_back({Breakpoint{0, f, -30, 0, 0, 0}, Breakpoint{2, f, -30, 0, 0, 0}});
    // The partials were pushed straight into parray, so the count and the tables beside it must be
    // brought to the same size by hand before the model is published.
    partials = static_cast<int>(parray.size());
    npoints.assign(partials + kSpareEntries, 2);
    xarray.assign(partials + kSpareEntries, XEntry{});
    allocate_side_arrays();
    publish_play_model();
    wgen.mode = 1;
    send({0x90, 60, 100});
    std::atomic<bool> done{false};
    std::atomic<bool> garbage{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        // The largest sum possible: 64 partials at -30 dB all peaking together, times the live
        // gain, with 1 % for rounding. It holds only while no model has more than 64 partials.
        const float reach = 64 * db2amp(-30) * live_gain * 1.01f;
        while (!done) {
            for (float v : pull(wgen.unit))
                if (!std::isfinite(v) || std::fabs(v) > reach) garbage = true;
            ++blocks;
        }
    });
    std::thread keys([&] {
        for (int round = 0; !done; ++round) {
            send({0xE0, static_cast<std::uint8_t>(round % 128), static_cast<std::uint8_t>(round % 128)});
            send({0xB0, 1, static_cast<std::uint8_t>(round % 128)});
            send({0x90, static_cast<std::uint8_t>(48 + round % 24), 100});
            send({0x80, static_cast<std::uint8_t>(48 + round % 24), 0});
        }
    });
    for (int round = 0; round < 300; ++round) {
        // Marks each third partial, starting one further on in each round, so 21 or 22 of the 64
        // go at a time and the removals reach different rows.
        std::vector<char> gone(static_cast<std::size_t>(partials), 0);
        for (int i = round % 3; i < partials; i += 3) gone[static_cast<std::size_t>(i)] = 1;
        erase_partials(gone);
        while (partials < 64) {
            // At most 100 + 37 * (63 + 299) = 13494 Hz, which stays below half of 44100.
            const float f = 100.0f + 37.0f * static_cast<float>(partials + round);
            append_partial({Breakpoint{0, f, -30, 0, 0, 0}, Breakpoint{2, f, -30, 0, 0, 0}});
        }
        publish_play_model();
        apply_wheel_band();
        con.print_notices();
    }
    while (blocks < 20) std::this_thread::yield();
    done = true;
    keys.join();
    audio.join();
    EXPECT_FALSE(garbage);
    // Both readers have ended, so this last publish can let go of the models that were kept for
    // them.
    publish_play_model();
    EXPECT_EQ(retired_play_models(), 0u);  // once no reader holds them, replaced models are freed
    printed();
}

}  // namespace
