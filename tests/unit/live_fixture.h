// A fixture with every live unit on the pull backend: the generators, the sine table and the player exist, the
// fade waits return at once, and a test pulls blocks from any unit. Every callback a test pulls runs under the
// real-time trap (realtime_trap.cpp): an allocation, a lock or a console print inside it fails the test.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "live/live_state.h"
#include "live/float_player.h"
#include "live/live_gen.h"
#include "live/live_setup.h"
#include "live/midi.h"
#include "sound/output_unit.h"
#include "live/play_model.h"
#include "live/sine_table.h"
#include "live/transport.h"
#include "sound/window_hooks.h"
#include "core/play_display.h"
#include "core/realtime.h"
#include "test_support.h"

class LiveTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        reset_audio_state();
        reset_play_model();
        reset_play_display();
        reset_midi_state();
        zloop = 0;
        STOP = 0;
        idle_task = kIdleNone;
        set_unit_backend(UnitBackend::pull);
        set_pull_sample_rate(44100);
        fade_wait = [] {};
        createAdditiveNFToneUnit(wgen);
        createAdditiveNFToneUnit1(zgen);
        makeSin(static_cast<int>(R));
        CreateAndConnectFpOutputUnit1(fplayer);
        printed();
        realtime_faults = 0;
    }
    void TearDown() override {
        EXPECT_EQ(realtime_faults.load(), 0) << "a callback allocated, locked or printed";
        cleanupAudioMIDI();
        set_unit_backend(UnitBackend::system);
        ConsoleTest::TearDown();
    }

    // One block of n frames from a unit; empty when the unit does not run.
    static std::vector<float> pull(OutputUnit* unit, std::size_t n = 512) {
        std::vector<float> out(n, 0.0f);
        if (!pull_unit(*unit, out)) out.clear();
        return out;
    }
    static float peak(const std::vector<float>& v, std::size_t from = 0, std::size_t to = SIZE_MAX) {
        float p = 0;
        for (std::size_t k = from; k < v.size() && k < to; ++k) p = std::max(p, std::fabs(v[k]));
        return p;
    }
    // One partial per frequency, sounding at 0 dB from 0 to `len` seconds; the sound spans 0 .. len.
    static void steady_partials(std::initializer_list<float> freqs, float len = 2.0f) {
        parray.clear();
        for (float f : freqs) parray.push_back({Breakpoint{0, f, 0, 0, 0, 0}, Breakpoint{len, f, 0, 0, 0, 0}});
        partials = static_cast<int>(parray.size());
        npoints.assign(partials + kSpareEntries, 2);
        xarray.assign(partials + kSpareEntries, XEntry{});
        allocate_side_arrays();
        sndstart = 0;
        sndlen = len;
        publish_play_model();
    }
    // A render buffer of n samples, all `value`.
    static void render_buffer(std::size_t n, float value = 0.5f) {
        gRender.samples.assign(n, value);
        gRender.data = gRender.samples.data();
        gRender.size = static_cast<std::int64_t>(n);
    }
};
