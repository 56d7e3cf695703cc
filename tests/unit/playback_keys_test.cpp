// The playback keys through the keyboard dispatch: live gain, loop, random heads, the wheel selection, the
// player's pause and resume, the refusals of the render keys and the short zone.
#include <cstring>
#include <vector>

#include "synth/render.h"
#include "live/render_buffer.h"
#include "core/document_state.h"
#include "core/undo_history.h"
#include "input/input_state.h"
#include "input/key_table.h"
#include "input/keyboard.h"
#include "live_fixture.h"
#include "view/view_state.h"

namespace {

// Sends key presses through dispatch_key() and checks the state they change, the lines they print
// and, for some, the returned value. Each test starts from one steady partial with view and input
// state reset, so that no earlier key press carries over. Since printed() hands over only the
// output since its last call, the order of presses, pulls and reads matters.
class PlaybackKeys : public LiveTest {
protected:
    void SetUp() override {
        LiveTest::SetUp();
        reset_view_state();
        reset_input_state();
        steady_partials({1000});
    }
};

TEST_F(PlaybackKeys, LiveGainStepsByAQuarterOctaveAndAltGResets) {
    dispatch_key('G', kShiftMod, 0, 0);
    EXPECT_FLOAT_EQ(live_gain, 0.2f * 1.1892071f);
    // From 0.2, one step up gives about 0.238; the two steps down return to 0.2 and then reach
    // about 0.168.
    dispatch_key('g', 0, 0, 0);
    dispatch_key('g', 0, 0, 0);
    EXPECT_FLOAT_EQ(live_gain, 0.2f / 1.1892071f);
    dispatch_key('g', kAltMod, 0, 0);
    EXPECT_EQ(live_gain, 0.2f);
    EXPECT_EQ(printed(), "");
}

TEST_F(PlaybackKeys, ToggleKeysAndTheirLines) {
    EXPECT_FALSE(dispatch_key(':', 0, 0, 0));
    // The loop flag is set even though the key returns false and prints the not-implemented line.
    EXPECT_EQ(fplayer.loop, 1);
    EXPECT_EQ(printed(), "Not implemented yet...\n");
    EXPECT_TRUE(dispatch_key('d', 0, 0, 0));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(printed(), "RAN\n");
    dispatch_key('d', 0, 0, 0);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(printed(), "");
    // The wheel selection needs MIDI control; without it the key only switches it off.
    wgen.mode = 1;
    dispatch_key('w', 0, 0, 0);
    EXPECT_EQ(wgen.mode, 0);
    EXPECT_EQ(printed(), "");
    midi = 1;
    dispatch_key('w', 0, 0, 0);
    EXPECT_EQ(wgen.mode, 1);
    EXPECT_TRUE(gPlayDisplay.wheel_selects);
    EXPECT_EQ(printed(), "mod.wheel->selection: ON\n");
}

TEST_F(PlaybackKeys, SpacePausesAndResumesThePlayer) {
    dispatch_key(' ', 0, 0, 0);
    EXPECT_EQ(printed(), "");  // nothing rendered yet
    render_buffer(44100);
    dispatch_key(' ', 0, 0, 0);
    EXPECT_NE(printed().find("Re-playing..."), std::string::npos);
    pull(fplayer.unit);
    pull(fplayer.unit);
    dispatch_key(' ', 0, 0, 0);
    EXPECT_EQ(printed(), "Stopped at frame: 1024.000000\n");
    // The stop is not immediate: of these two pulls one still advances 512 frames, so playback
    // resumes at 1024 + 512 = 1536, not at 1024 or 2048.
    pull(fplayer.unit);
    pull(fplayer.unit);
    dispatch_key(' ', 0, 0, 0);
    EXPECT_EQ(printed(), "fpAU:Stopped!\nFBP1: 44100\t frames\nzgen.state = 0\nResuming... at 1536.000000\n");
    EXPECT_EQ(fplayer.running, 1);
    dispatch_key('\r', 0, 0, 0);
    EXPECT_EQ(printed(), "Enter\n");
    EXPECT_EQ(fplayer.position, 0.0);
}

TEST_F(PlaybackKeys, RenderKeysRefuseWithoutASweepOrWhilePlaying) {
    dispatch_key(' ', kAltMod, 0, 0);
    EXPECT_EQ(printed(), "Invalid Selection Mode for: Play Selected: it needs a sweep selection (a drag over "
                         "breakpoints, or Select All)\n");
    render_buffer(44100);
    fbplay1(44100, 0);
    printed();
    dispatch_key(' ', kShiftMod, 0, 0);
    EXPECT_EQ(printed(), "");
    EXPECT_EQ(input_state.param, 0);
}

// Listening never changes the table. Rendering to listen continues the phases of the selected partials, but in the render only: after Shift+Space
// and Alt+Space the table (a file's own phases, here ones no continuation gives) is the same bit for bit, no undo
// step or unsaved change is left, and the sound is the one a table with continued phases gives.
TEST_F(PlaybackKeys, ListeningLeavesTheTableAsItWas) {
    parray = {{Breakpoint{0, 300, -6, 1.25f, 0, 1}, Breakpoint{0.2f, 320, -6, 4.5f, 0, 1},
               Breakpoint{0.5f, 290, -9, 0.75f, 0, 1}},
              {Breakpoint{0.1f, 700, -12, 2, 0, 0}, Breakpoint{0.4f, 650, -12, 6, 0, 0}}};
    partials = 2;
    npoints.assign(partials + kSpareEntries, 0);
    npoints[0] = 3;
    npoints[1] = 2;
    xarray.assign(partials + kSpareEntries, XEntry{});
    allocate_side_arrays();
    sndstart = 0;
    sndlen = 0.5f;
    peval[0].selected = 1;
    selected = sweepSelect = 1;
    reset_history();
    note_table_saved();
    const auto before = parray;
    auto same_bits = [&] {
        for (std::size_t p = 0; p < before.size(); ++p)
            for (std::size_t j = 0; j < before[p].size(); ++j)
                if (std::memcmp(&before[p][j], &parray[p][j], sizeof(Breakpoint)) != 0) return false;
        return parray.size() == before.size();
    };
    struct Case {
        const char* name;
        int mods;
        bool selected_only;
        const char* said;
    } cases[] = {{"Shift+Space", kShiftMod, false, "Play All Partials"},
                 {"Alt+Space", kAltMod, true, "Play select partials"}};
    for (const Case& c : cases) {
        // A render key renders only while the player is still: stop it, and let the audio thread see the stop.
        dispatch_key('\r', 0, 0, 0);
        for (int k = 0; k < 4 && fplayer.running; ++k) pull(fplayer.unit);
        ASSERT_EQ(fplayer.running, 0) << c.name;
        printed();
        dispatch_key(' ', c.mods, 0, 0);
        ASSERT_NE(printed().find(c.said), std::string::npos) << c.name;
        const float* played = gRender.data.load();
        const std::vector<float> heard(played, played + gRender.size);
        EXPECT_TRUE(same_bits()) << c.name;
        EXPECT_EQ(undo_steps(), 0u) << c.name;
        EXPECT_FALSE(table_has_unsaved_changes()) << c.name;
        // The same render from continued phases in the table.
        recompute_all_phase();
        EXPECT_FALSE(same_bits()) << c.name << ": the fixture's phases are continued ones already";
        if (c.selected_only) synssumWT(kRenderKeep, nullptr);
        else synsumWT(kRenderKeep, nullptr);
        ASSERT_EQ(gRender.size, static_cast<std::int64_t>(heard.size())) << c.name;
        EXPECT_EQ(std::memcmp(heard.data(), gRender.data.load(), heard.size() * sizeof(float)), 0) << c.name;
        parray = before;
    }
    // The other ways of listening read the published play model only: the zone keys, pause and resume, the
    // player's stop, and MIDI keys, bends and the wheel.
    publish_play_model();
    square[0] = 20;
    square[2] = 300;
    for (int k : {'z', 'z', 'Z', 'z', ' ', ' ', '\r'}) {
        dispatch_key(static_cast<unsigned char>(k), 0, 0, 0);
        pull(wgen.unit);
        pull(zgen.unit);
        pull(fplayer.unit);
        EXPECT_TRUE(same_bits()) << static_cast<char>(k);
    }
    midi = 1;
    omni = 1;
    for (std::vector<std::uint8_t> m : {std::vector<std::uint8_t>{0x90, 60, 100}, {0xE0, 0, 127}, {0xB0, 1, 90},
                                        {0x90, 64, 80}, {0x80, 60, 0}, {0x80, 64, 0}}) {
        MidiPacket p{0, static_cast<std::uint16_t>(m.size()), m.data()};
        midiReadProc(std::span<const MidiPacket>(&p, 1));
        pull(wgen.unit);
        EXPECT_TRUE(same_bits()) << int(m[0]);
    }
    EXPECT_EQ(undo_steps(), 0u);
    EXPECT_FALSE(table_has_unsaved_changes());
}

TEST_F(PlaybackKeys, AZoneKeyAfterAShortDragDoesNotStart) {
    // The drag spans 103 - 100 = 3 pixels, too few for a zone, so neither the zone nor its idle
    // task starts.
    square[0] = 100;
    square[2] = 103;
    EXPECT_FALSE(dispatch_key('z', 0, 0, 0));
    EXPECT_EQ(printed(), "Event: 0\n");
    EXPECT_EQ(zgen.playing, 0);
    EXPECT_EQ(idle_task, kIdleNone);
    square[2] = 108;  // 8 pixels: enough without Alt, not with it
    EXPECT_FALSE(dispatch_key('z', kAltMod, 0, 0));
    EXPECT_EQ(zgen.playing, 0);
    EXPECT_EQ(zgen.mode, 1);
}

TEST_F(PlaybackKeys, ZoneKeyHaltsARunningZone) {
    // No drag is made here: the bounds and a play count of 1 are set by hand, and the key starts
    // that zone again, raising the count to 2.
    zgen.zone_plays = 1;
    zgen.zone_start = 0.5f;
    zgen.zone_end = 1.0f;
    zgen.time = 0.5f;
    dispatch_key('Z', kShiftMod, 0, 0);
    EXPECT_EQ(zgen.playing, 1);
    EXPECT_EQ(zloop, 1);
    EXPECT_EQ(idle_task, kIdleZone);
    EXPECT_EQ(zgen.zone_plays, 2);
    printed();
    dispatch_key('Z', kShiftAltMod, 0, 0);
    EXPECT_EQ(zgen.playing, 0);
    EXPECT_EQ(zloop, 0);
    EXPECT_EQ(idle_task, kIdleNone);
    // Nothing is pulled between start and halt, so the reported time is still the 0.5 set above.
    EXPECT_EQ(printed(), "  Synthesis halted @ 0.500000s, zgAU stopped\n");
}

}  // namespace
