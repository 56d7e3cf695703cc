// Runs a sequence of user actions on a small table, as the window's callbacks would, and checks after each that
// the table and everything derived from it stays sound; shared by the command fuzz target and the unit test
// that replays its seeds.
//
// The bytes are a list of actions, each an action byte followed by its operands:
//   0 menu    code index, modifiers, text length, text (what the dialogues read from the console)
//   1 key     character, modifiers, text length, text
//   2 special key (100 + n % 4: the arrows), modifiers
//   3 mouse   button, state, modifiers, x / 4, y / 4 (window pixels)
//   4 motion  x / 4, y / 4: the installed motion callback, as a drag step
//   5 frame   the scene of one frame, built without GL
//   6 pull    one block from each output unit
//   7 repeat  count, then the next action that many times
// Missing operands read as 0; a sequence ends after kMaxActions actions or once the table holds more than
// kMaxPartials partials. Rendering commands (Synth, Play All, Play Selected, Shift/Alt+Space) and Quit
// are left out: they need sound or end the program, which the end-to-end tests cover.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "live/live_state.h"
#include "live/float_player.h"
#include "live/live_gen.h"
#include "sound/output_unit.h"
#include "live/play_model.h"
#include "live/sine_table.h"
#include "live/transport.h"
#include "sound/window_hooks.h"
#include "core/bounds.h"
#include "core/console.h"
#include "core/play_display.h"
#include "core/selection_state.h"
#include "core/settings.h"
#include "core/sysinfo.h"
#include "core/table.h"
#include "core/undo_history.h"
#include "formats/sdif_writer.h"
#include "input/input_state.h"
#include "input/keyboard.h"
#include "input/menu.h"
#include "input/menu_state.h"
#include "input/menu_tree.h"
#include "input/motion.h"
#include "input/mouse.h"
#include "view/draw_list.h"
#include "view/scene.h"
#include "view/view_state.h"

namespace commands_fuzz {

// The menu entries the sequences choose from (everything but Quit, Synth and Play All / Selected).
constexpr int kMenuCodes[] = {
    kMenuTitle, kMenuAxes, kMenuFlat, kMenuLogFreq, kMenuBreakpoints, kMenuSelectLeft, kMenuSelectRight,
    kMenuSelectPartial, kMenuSelectAll, kMenuSelectPartialInverted, kMenuSelectAllInverted, kMenuSplit, kMenuJoin,
    kMenuRemove, kMenuExtend, kMenuMerge, kMenuFadeIn, kMenuFadeOut, kMenuGain, kMenuPitch, kMenuTime, kMenuScale,
    kMenuMirror, kMenuRetro, kMenuExportPartialsAll, kMenuExportPartialsSelected, kMenuSelectNone, kMenuCmixAll,
    kMenuCmixSelected, kMenuEnvelope, kMenuSpearAll, kMenuSpearSelected, kMenuPlayZone, kMenuHarmonics,
    kMenuReplicate, kMenuArbitrary, kMenuSdifAll, kMenuSdifSelected, kMenuPick};
constexpr int kMods[] = {0, 1, 2, 4, 3, 5, 6};
// A sequence ends once the table holds more partials than this, or after this many actions.
constexpr int kMaxPartials = 1000;
constexpr int kMaxActions = 500;

struct NullBuf : std::streambuf {
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// A description of the first unsound value after an action, or "".
inline std::string fault_after_action() {
    if (const char* f = check_table(); *f) return f;
    for (int i = 0; i < partials; ++i)
        for (const Breakpoint& b : parray[static_cast<std::size_t>(i)]) {
            // Start-up evaluation may move a file's early start to 0, which doubles the span a file can give.
            const char* what = !(std::fabs(b.time) <= 2 * kMaxFileMagnitude) ? "a time"
                               : !within_file_bounds(b.freq)                 ? "a frequency"
                               : !level_in_bounds(b.amp)                     ? "a level"
                               : !std::isfinite(b.phase)                     ? "a phase"
                                                                             : nullptr;
            if (what) return "partial " + std::to_string(i) + " holds " + what + " out of bounds";
        }
    for (float v : {sndstart, sndlen, minfreq, maxfreq, maxamp, minamp, meant})
        if (!std::isfinite(v)) return "a range is not finite";
    if (partials > 0 && sndlen < sndstart - 1e-3f * std::fabs(sndstart)) return "sndlen before sndstart";
    const int cands = numbOfCands;
    if (cands < 0 || cands > partials || cands >= kMaxLiveCandidates) return "candidate count out of step";
    if (static_cast<std::size_t>(cands) > pcandidates.size() || static_cast<std::size_t>(cands) > qcandidates.size())
        return "fewer candidates than counted";
    for (const auto* list : {&pcandidates, &qcandidates})
        for (int i = 0; i < cands; ++i) {
            const Candidate& c = (*list)[static_cast<std::size_t>(i)];
            if (c.active && !(std::isfinite(static_cast<float>(c.freq)) && std::isfinite(static_cast<float>(c.amp))))
                return "an active candidate is not finite";
        }
    for (const LiveGen* g : {&wgen, &zgen})
        for (int i = 0; i < kMaxLiveCandidates; ++i)
            if (!std::isfinite(g->target_freqs[static_cast<std::size_t>(i)]) ||
                !std::isfinite(g->prev_freqs[static_cast<std::size_t>(i)]) ||
                !std::isfinite(g->target_amps[static_cast<std::size_t>(i)]))
                return "a generator holds a value that is not finite";
    return "";
}

// The scratch folder the exports write into, made once per process.
inline const std::filesystem::path& scratch_folder() {
    static const std::filesystem::path dir = [] {
        char name[] = "/tmp/lumentrove-commands-XXXXXX";
        return std::filesystem::path(::mkdtemp(name) ? name : "");
    }();
    return dir;
}

// Output units on the pull backend (made once), no fade waits, and small memory and export bounds, so that
// one sequence stays fast; what it changed is put back when the sequence ends.
class Surroundings {
public:
    Surroundings() {
        set_unit_backend(UnitBackend::pull);
        set_pull_sample_rate(44100);
        fade_wait = [] {};
        if (!wgen.unit) createAdditiveNFToneUnit(wgen);
        if (!zgen.unit) createAdditiveNFToneUnit1(zgen);
        makeSin(44100);
        if (!fplayer.unit) CreateAndConnectFpOutputUnit1(fplayer);
        memory_cap = std::size_t{4} << 20;
        sdif_frame_limit = 2000;
    }
    ~Surroundings() {
        memory_cap = memory_cap_;
        sdif_frame_limit = frame_limit_;
        fade_wait = fade_wait_;
        set_unit_backend(UnitBackend::system);
    }
    Surroundings(const Surroundings&) = delete;
    Surroundings& operator=(const Surroundings&) = delete;

private:
    std::size_t memory_cap_ = memory_cap;
    double frame_limit_ = sdif_frame_limit;
    void (*fade_wait_)() = fade_wait;
};

// A fresh program state with the small table: two partials of a few breakpoints and a one-breakpoint one.
inline void load_small_table() {
    reset_table();
    reset_settings();
    reset_selection_state();
    reset_view_state();
    reset_menu_state();
    reset_menu_tree();
    reset_input_state();
    reset_play_display();
    reset_history();
    set_undo_check(true);  // a command that writes partials it did not note is a fault
    for (OutputUnit* u : {wgen.unit, zgen.unit, fplayer.unit})
        if (u) stop_unit(*u);
    reset_audio_state();
    zloop = 0;
    STOP = 0;
    set_motion(nullptr);
    tCallbackReg = 1;  // the MIDI key's timer counts as armed: there is no window to arm it in
    auto steady = [](int n, float t0, float dt, float f, float a) {
        std::vector<Breakpoint> v;
        for (int k = 0; k < n; ++k)
            v.push_back(Breakpoint{t0 + dt * static_cast<float>(k), f * (1 + 0.01f * k), a, 0, 0, 0});
        return v;
    };
    append_partial(steady(6, 0.1f, 0.1f, 220, -20));
    append_partial(steady(5, 0.3f, 0.05f, 440, -30));
    append_partial({Breakpoint{0.5f, 660, -25, 0, 0, 0}});
    allocate_side_arrays();
    recompute_times();
    recompute_all_pitch();
    refresh_logfreq();
    averages(partials);
    numbOfCands = std::min(partials, kMaxLiveCandidates - 1);
    reset_play_model();
    publish_play_model();
}

// Reads the actions from the bytes.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> b) : bytes_(b) {}
    bool done() const { return pos_ >= bytes_.size(); }
    std::uint8_t byte() { return pos_ < bytes_.size() ? bytes_[pos_++] : 0; }
    std::string text() {
        std::size_t n = byte();
        std::string s;
        while (n-- > 0 && !done()) s.push_back(static_cast<char>(byte()));
        return s;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// Runs the actions; returns "" or the fault found, naming the action after which it appeared.
inline std::string run_commands(std::span<const std::uint8_t> bytes) {
    static NullBuf null_buf;
    static std::ostream null_out(&null_buf);
    Surroundings surroundings;
    if (scratch_folder().empty()) return "no scratch folder";
    std::error_code ec;
    const std::filesystem::path home = std::filesystem::current_path(ec);
    std::filesystem::current_path(scratch_folder(), ec);
    if (ec) return "cannot enter the scratch folder";
    load_small_table();
    const std::size_t check_failures = undo_check_failures();
    std::istringstream in;
    con.bind(in, null_out);
    auto typed = [&](const std::string& s) {
        in.clear();
        in.str(s);
    };
    Reader r(bytes);
    std::string fault;
    std::vector<float> block(512);
    int actions = 0;
    for (int step = 0; fault.empty() && !r.done() && actions < kMaxActions; ++step) {
        int repeat = 1;
        std::uint8_t op = r.byte() % 8;
        if (op == 7) {
            repeat = 1 + r.byte() % 128;
            op = r.byte() % 7;
        }
        // Frames and output blocks cost the most and find the least when repeated.
        if (op == 5 || op == 6) repeat = std::min(repeat, 4);
        const std::uint8_t a = r.byte(), b = r.byte();
        std::string text;
        std::uint8_t c = 0, d = 0, e = 0;
        if (op == 0 || op == 1) text = r.text();
        if (op == 3) {
            c = r.byte();
            d = r.byte();
            e = r.byte();
        }
        const int mods = kMods[b % std::size(kMods)];
        for (int k = 0; k < repeat && fault.empty() && partials <= kMaxPartials && actions < kMaxActions;
             ++k, ++actions) {
            typed(text);
            try {
                switch (op) {
                    case 0: run_menu_command(kMenuCodes[a % std::size(kMenuCodes)], mods); break;
                    case 1: {
                        // Shift or Alt with Space renders the whole sound: played as Space alone.
                        int m = a == ' ' ? 0 : mods;
                        if (a == 'q' || a == 27) break;
                        dispatch_key(a, m, 200, 200);
                        break;
                    }
                    case 2: dispatch_special(100 + a % 4, mods, 200, 200); break;
                    case 3: dispatch_mouse(a % 3, b % 2, kMods[c % std::size(kMods)], d * 4, e * 4); break;
                    case 4:
                        if (MotionFn f = current_motion()) f(a * 4, b * 4);
                        break;
                    case 5: {
                        DrawList list;
                        build_scene(list, tuplet, gCamera);
                        break;
                    }
                    case 6:
                        for (OutputUnit* u : {wgen.unit, zgen.unit, fplayer.unit})
                            if (u && pull_unit(*u, block))
                                for (float v : block)
                                    if (!std::isfinite(v)) fault = "an output unit gave a sample that is not finite";
                        break;
                    default: break;
                }
            } catch (const ExitRequest&) {
            }
            if (fault.empty()) fault = fault_after_action();
            if (fault.empty() && undo_check_failures() != check_failures)
                fault = "a command changed partials its undo step did not note";
            if (!fault.empty())
                fault += " (after action " + std::to_string(step) + ", kind " + std::to_string(op) + ")";
        }
        // Generators grow the table quickly; past this size every later action costs more than it finds.
        if (partials > kMaxPartials) break;
    }
    con.bind(std::cin, std::cout);
    for (const auto& entry : std::filesystem::directory_iterator(scratch_folder(), ec))
        std::filesystem::remove_all(entry.path(), ec);
    std::filesystem::current_path(home, ec);
    return fault;
}

}  // namespace commands_fuzz
