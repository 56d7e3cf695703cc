// Playback keys: the float-buffer player (Return, Space), the renders that feed it (Shift and Alt + Space),
// live gain, loop and random play heads, MIDI control and its wheel selection, and zone playback (z, Z).
#include <GL/freeglut.h>

#include <cstdlib>

#include "sound/sound_availability.h"
#include "live/float_player.h"
#include "synth/render.h"
#include "live/transport.h"
#include "sound/window_hooks.h"
#include "core/console.h"
#include "core/listening_phases.h"
#include "core/play_display.h"
#include "core/selection_state.h"
#include "core/settings.h"
#include "core/table.h"
#include "input/input_state.h"
#include "input/dialogue.h"
#include "input/key_table.h"
#include "view/window_to_plot.h"
#include "view/view_state.h"
#include "view/window.h"

namespace {

constexpr float kQuarterOctaveOfGain = 1.1892071f;  // 1.5 dB

bool player_plays() { return fplayer.running != 0; }

bool enter_key(const KeyEvent&) {
    con.line("Enter");
    if (player_plays()) {
        fbstop1();
        fade_wait();
        fplayer.position = 0;
    }
    if (!zgen.playing) set_idle_task(kIdleNone);
    return true;
}

bool play_selected(const KeyEvent&) {
    if (!sweepSelect) {
        con.refuse(format("Invalid Selection Mode for: Play Selected: %s", kNeedsSweep));
        return true;
    }
    if (player_plays()) return true;
    input_state.param = 1;
    con.print("Play select partials: ");
    const ListeningPhases phases;  // the render's phases; the table keeps its own
    synssumWT(kRenderPlay, nullptr);
    return true;
}

bool play_all(const KeyEvent&) {
    if (player_plays()) return false;
    con.print("Play All Partials ");
    input_state.param = 1;
    selecting = 0;
    const ListeningPhases phases;  // the render's phases; the table keeps its own
    synsumWT(kRenderPlay, nullptr);
    return false;
}

// Pause when playing; otherwise resume from the saved stop frame, or replay from the start. The player stops
// a block or two after the pause asks it to, so a pause must not look again: had the audio thread stopped it
// meanwhile (a window thread held up for that long), the same key press would resume it.
bool pause_resume(const KeyEvent&) {
    if (player_plays()) {
        fbstop1();
        con.printf("Stopped at frame: %lf\n", static_cast<double>(fplayer.position));
        if (!zgen.playing) set_idle_task(kIdleNone);
        return true;
    }
    if (gRender.data) {
        const double at = fplayer.position;
        if (at != 0) {
            fbresume1();
            con.print("Resuming... ");
            con.printf("at %lf", at);
            con.line("");
        } else {
            fbplay1(static_cast<long>(gRender.size), sndstart);
            con.line("Re-playing...");
        }
    }
    return true;
}

bool gain_up(const KeyEvent&) {
    live_gain *= kQuarterOctaveOfGain;
    return false;
}
bool gain_reset(const KeyEvent&) {
    live_gain = 0.2f;
    return false;
}
bool gain_down(const KeyEvent&) {
    live_gain /= kQuarterOctaveOfGain;
    return false;
}

bool toggle_loop(const KeyEvent&) {
    fplayer.loop = !fplayer.loop;
    publish_play_display();
    con.wip();
    return false;
}

bool toggle_random_heads(const KeyEvent&) {
    ran = !ran;
    if (ran) con.line("RAN");
    return true;
}

void wheel_selection(bool on) {
    wgen.mode = on ? 1 : 0;
    gPlayDisplay.wheel_selects = on;
}

bool toggle_midi(const KeyEvent&) {
    midi = !midi;
    con.printf("MIDI: %s\n", midi ? "ON" : "OFF");
    if (midi) {
        if (!tCallbackReg) {
            tCallbackReg = 1;
            glutTimerFunc(100, timerCB, 100);
        }
    } else {
        set_idle_task(kIdleNone);
        wheel_selection(false);
        deselect_all();
    }
    return true;
}

bool toggle_wheel_selection(const KeyEvent&) {
    if (!midi) {
        wheel_selection(false);
        return false;
    }
    wheel_selection(wgen.mode == 0);
    con.printf("mod.wheel->selection: %s\n", wgen.mode ? "ON" : "OFF");
    return false;
}

bool zone_play(const KeyEvent& e) {
    const bool alt = (e.mods & kAltMod) != 0;
    zgen.mode = alt ? 1 : 0;
    if (!zgen.playing) {
        selecting = 0;
        STOP = 0;
        if (!alt) con.printf("Event: %d\n", static_cast<int>(zgen.zone_plays));
        if (zgen.zone_plays == 0 && std::abs(square[2] - square[0]) < (alt ? 10 : 5)) return false;
        set_idle_task(kIdleZone);
        if (zgen.zone_plays == 0) {
            int x0 = square[0], x1 = square[2];
            if (auto zone = x2time(x0, x1)) {
                zgen.zone_start = zone->start;
                zgen.time = zone->start;
                zgen.zone_end = zone->end;
            }
        }
        tqplay(zgen.zone_start, zgen.zone_end);
        zgen.zone_plays += 1;
        return true;
    }
    zone_stop();
    if (alt) zloop = 0;
    set_idle_task(player_plays() ? kIdlePlayer : kIdleNone);
    return true;
}

bool zone_loop_play(const KeyEvent& e) {
    zloop = 1;
    return zone_play(e);
}

// Keys that play or stop sound say so and do nothing when the run has no audio output.
template <KeyCommand play>
bool audible(const KeyEvent& e) {
    return sound_or_report() && play(e);
}

constexpr KeyBinding kPlaybackKeys[] = {
    {'\r', kAnyMods, audible<enter_key>, kNoStep},
    {' ', kAltMod, audible<play_selected>, kNoStep},
    {' ', kShiftMod, audible<play_all>, kNoStep},
    {' ', kAnyMods, audible<pause_resume>, kNoStep},
    {'G', kAnyMods, gain_up, kNoStep},
    {'g', kAltMod, gain_reset, kNoStep},
    {'g', kAnyMods, gain_down, kNoStep},
    {':', kAnyMods, toggle_loop, kNoStep},
    {'d', kAnyMods, toggle_random_heads, kNoStep},
    {'M', kAnyMods, toggle_midi, "MIDI"},
    {'m', kAnyMods, toggle_midi, "MIDI"},
    {'w', kAnyMods, toggle_wheel_selection, kNoStep},
    {'Z', kAnyMods, audible<zone_loop_play>, kNoStep},
    {'z', kAnyMods, audible<zone_play>, kNoStep},
};

}  // namespace

std::span<const KeyBinding> playback_keys() { return kPlaybackKeys; }
