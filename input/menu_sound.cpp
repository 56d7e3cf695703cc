// Menu commands of the Synth and Play menus: renders to sound files and through the float-buffer player, and
// the zone of the last sweep through the zone generator.
#include <algorithm>

#include "sound/sound_availability.h"
#include "live/live_state.h"
#include "synth/render.h"
#include "live/transport.h"
#include "sound/window_hooks.h"
#include "core/play_display.h"
#include "core/console.h"
#include "core/selection_state.h"
#include "core/table.h"
#include "input/dialogue.h"
#include "input/key_table.h"
#include "input/menu.h"
#include "input/menu_commands.h"
#include "input/menu_state.h"
#include "view/mouse_time.h"
#include "view/view_state.h"

namespace {

// Shift keeps the raw float file beside the AIFF file of the debug renderer; Ctrl takes the debug renderer with
// the mode given for it.
bool synth_all(const MenuContext& c) {
    preamble();
    con.print("Synth: All... ");
    if (c.mods == kShiftMod) {
        con.print("Synthesize AIFF file all parts. debug w. fp file: ");
        if (!file_name_dialogue(sndfname)) return false;
        synth33(sndstart, kRenderKeep, &sndfname, parray, npoints, 0, partials, 0);
    } else if (c.mods == kCtrlMod) {
        con.print("Synthesize AIFF file all parts. debug mode: ");
        if (!file_name_dialogue(sndfname)) return false;
        synth33(sndstart, kRenderAiffFloat, &sndfname, parray, npoints, 0, partials, 0);
    } else {
        con.print("Synthesize AIFF audio file from all partials: ");
        if (!file_name_dialogue(sndfname)) return false;
        menu_state.param = kRenderAiff;
        synsumWT(kRenderAiff, &sndfname);
    }
    return false;
}

bool synth_selected(const MenuContext& c) {
    if (!sweepSelect) {
        con.refuse(format("Invalid Selection Mode for: Synth: %s", kNeedsSweep));
        return false;
    }
    con.print("Synth: Selected...\t ");
    if (c.mods == kShiftMod) {
        con.print("Synthesize AIFF file select parts. debug mode\npreserving floating point file: ");
        if (!file_name_dialogue(sndfname)) return false;
        synth33(sndstart, kRenderKeep, &sndfname, parray, npoints, 0, partials, 1);
    } else if (c.mods == kCtrlMod) {
        con.print("Synthesize AIFF file select parts. debug mode: ");
        if (!file_name_dialogue(sndfname)) return false;
        synth33(sndstart, kRenderAiff, &sndfname, parray, npoints, 0, partials, 1);
    } else {
        con.print("Synthesize AIFF audio file from select partials: ");
        if (!file_name_dialogue(sndfname)) return false;
        menu_state.param = kRenderAiff;
        synssumWT(kRenderAiff, &sndfname);
    }
    return false;
}

bool play_all(const MenuContext&) {
    con.print("Play All Partials ");
    menu_state.param = kRenderPlay;
    synsumWT(kRenderPlay, nullptr);
    return true;
}

bool play_selected(const MenuContext&) {
    if (!sweepSelect) {
        con.refuse(format("Invalid Selection Mode for: Play Selected: %s", kNeedsSweep));
        return false;
    }
    con.print("Play select partials: ");
    menu_state.param = kRenderPlay;
    synssumWT(kRenderPlay, nullptr);
    return true;
}

// The zone of the last sweep, from its press and release x positions, played by the zone generator.
bool play_zone(const MenuContext&) {
    con.print("Play zone: ");
    if (zgen.playing) return true;
    selecting = 0;
    gPlayDisplay.liveSynth = 0;
    STOP = 0;
    set_idle_task(kIdleZone);
    auto u0 = u_under_x(std::min(square[0], square[2]));
    auto u1 = u_under_x(std::max(square[0], square[2]));
    if (!u0 || !u1) return true;  // nothing drawn yet: no zone to take
    tfsquare[0] = *u0;
    tfsquare[1] = *u1;
    qplay(u_to_time(*u0), u_to_time(*u1));
    return true;
}

// The Play commands say so and do nothing when the run has no audio output; the Synth commands write files.
template <MenuCommand play>
bool audible(const MenuContext& c) {
    return sound_or_report() && play(c);
}

constexpr MenuBinding kSoundCommands[] = {
    {kMenuSynthAll, synth_all, kNoStep},
    {kMenuSynthSelected, synth_selected, kNoStep},
    {kMenuPlayAll, audible<play_all>, kNoStep},
    {kMenuPlaySelected, audible<play_selected>, kNoStep},
    {kMenuPlayZone, audible<play_zone>, kNoStep},
};

}  // namespace

std::span<const MenuBinding> sound_menu_commands() { return kSoundCommands; }
