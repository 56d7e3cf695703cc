// Undo and redo through the real key, menu and mouse dispatch: every command restored bit for bit, a random
// walk checked against full copies, the redo rule, refusals, the memory limit and the too-large path.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/document_state.h"
#include "core/undo_history.h"
#include "edit/direct.h"
#include "edit_fixture.h"
#include "input/key_table.h"
#include "input/keyboard.h"
#include "input/menu.h"
#include "input/menu_state.h"
#include "input/menu_tree.h"
#include "input/motion.h"
#include "input/mouse.h"
#include "input/mouse_pick.h"
#include "view/overlay.h"
#include "view/view_state.h"

namespace {

constexpr int kLeftButton = 0, kMiddleButton = 1, kDown = 0, kUp = 1;
constexpr int kCtrlZ = 26, kCtrlY = 25;

// Everything a step restores, copied.
struct State {
    std::vector<std::vector<Breakpoint>> parray;
    std::vector<std::int32_t> npoints;
    std::vector<PartialEval> peval;
    std::vector<XEntry> xarray;
    Ranges ranges;
    SelectionState sel;
    std::int32_t cands = 0;
};

State capture() { return State{parray, npoints, peval, xarray, ranges, selection, numbOfCands}; }

template <class T>
bool bits_equal(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The first difference between two states, bit for bit; empty when they agree.
std::string difference(const State& a, const State& b) {
    if (a.parray.size() != b.parray.size()) return "partial count";
    for (std::size_t i = 0; i < a.parray.size(); ++i) {
        if (a.parray[i].size() != b.parray[i].size()) return "breakpoint count of " + std::to_string(i);
        for (std::size_t j = 0; j < a.parray[i].size(); ++j) {
            const Breakpoint &p = a.parray[i][j], &q = b.parray[i][j];
            if (!bits_equal(p.time, q.time) || !bits_equal(p.freq, q.freq) || !bits_equal(p.amp, q.amp) ||
                !bits_equal(p.phase, q.phase) || !bits_equal(p.logfreq, q.logfreq) || p.selected != q.selected)
                return "breakpoint " + std::to_string(i) + ":" + std::to_string(j);
        }
    }
    if (a.npoints != b.npoints) return "npoints";
    if (a.peval.size() != b.peval.size()) return "peval size";
    for (std::size_t i = 0; i < a.peval.size(); ++i) {
        const PartialEval &p = a.peval[i], &q = b.peval[i];
        if (!bits_equal(p.start, q.start) || !bits_equal(p.dur, q.dur) || !bits_equal(p.meanfreq, q.meanfreq) ||
            !bits_equal(p.reffreq, q.reffreq) || !bits_equal(p.ratio, q.ratio) || p.selected != q.selected)
            return "peval " + std::to_string(i);
    }
    if (a.xarray.size() != b.xarray.size()) return "xarray size";
    for (std::size_t i = 0; i < a.xarray.size(); ++i)
        if (a.xarray[i].index != b.xarray[i].index || a.xarray[i].zero != b.xarray[i].zero)
            return "xarray " + std::to_string(i);
    const Ranges &r = a.ranges, &s = b.ranges;
    for (auto [x, y, name] : {std::tuple{r.sndstart, s.sndstart, "sndstart"}, {r.sndlen, s.sndlen, "sndlen"},
                              {r.minfreq, s.minfreq, "minfreq"}, {r.maxfreq, s.maxfreq, "maxfreq"},
                              {r.fspan, s.fspan, "fspan"}, {r.logmaxfreq, s.logmaxfreq, "logmaxfreq"},
                              {r.maxamp, s.maxamp, "maxamp"}, {r.minamp, s.minamp, "minamp"},
                              {r.meant, s.meant, "meant"}, {r.floorAmp, s.floorAmp, "floorAmp"}})
        if (!bits_equal(x, y)) return name;
    const SelectionState &p = a.sel, &q = b.sel;
    if (p.selected != q.selected || p.sweepSelect != q.sweepSelect || p.directSelect != q.directSelect ||
        p.found != q.found || p.numfound != q.numfound)
        return "selection globals";
    for (int k = 0; k < 5; ++k)
        if (p.foundSubscriptions[k] != q.foundSubscriptions[k]) return "pick registers";
    if (a.cands != b.cands) return "numbOfCands";
    return "";
}

void sentinel_motion(int, int) {}

struct Undo : TableTest {
    // Four partials, with the mouse's window mapping of the mouse tests: a 200 x 200 window whose pixel (x, y)
    // is plot (x / 100, (200 - y) / 100).
    // Phases that no renewal gives back, as an analysis measures them.
    static void scramble_phases() {
        for (auto& pts : parray)
            for (std::size_t k = 0; k < pts.size(); ++k) pts[k].phase = 0.1f * static_cast<float>(k + 1);
    }

    void SetUp() override {
        TableTest::SetUp();
        reset_view_state();
        reset_menu_state();
        reset_menu_tree();
        mouse_state = MouseState{};
        load({steady(6, 0, 0.1f, 300), steady(6, 0, 0.1f, 400), steady(6, 1, 0.1f, 500),
              steady(8, 0.2f, 0.1f, 700, -30)});
        for (int i = 0; i < partials; ++i) xarray[static_cast<std::size_t>(i)] = XEntry{i, 0};
        numbOfCands = partials;
        gCamera.width = gCamera.height = 200;
        gCamera.distance = 1;
        for (int i = 0; i < 16; ++i) mvmatrix[i] = projmatrix[i] = i % 5 == 0 ? 1 : 0;
        zero[0] = zero[1] = zero[2] = 0;
        set_motion(sentinel_motion);
        editing();
        key('1');  // a level step of 1 dB
    }
    static void select_partial(int p) {
        for (auto& b : parray[static_cast<std::size_t>(p)]) b.selected = 1;
        peval[static_cast<std::size_t>(p)].selected = 1;
        selected = 1;
        sweepSelect = 1;
    }
    static int px(float plot_x) { return static_cast<int>(plot_x * 100); }
    static int py(float plot_y) { return 200 - static_cast<int>(plot_y * 100); }
    static bool key(int k, int mods = 0) { return dispatch_key(static_cast<unsigned char>(k), mods, 0, 0); }
    static bool menu(int code) { return run_menu_command(code, 0); }
    static bool press_release(int mods, int x, int y) {
        dispatch_mouse(kLeftButton, kDown, mods, x, y);
        return dispatch_mouse(kLeftButton, kUp, mods, x, y);
    }
};

// Each command runs on the fixture through the dispatch, is undone and redone; both states agree bit for bit with
// the ones before and after it, and the console names the step.
TEST_F(Undo, EveryKindOfCommandIsUndoneAndRedoneExactly) {
    struct Case {
        const char* name;  // the step's name
        std::function<void()> setup;
        std::function<void()> run;
        bool analysis = true;  // it changes more than the selection: the analysis is left unsaved
    };
    auto remove_but_one = [] {
        for (int p : {0, 1, 3}) select_partial(p);
    };
    const Case cases[] = {
        {"Remove", remove_but_one, [] { menu(kMenuRemove); }},
        {"Merge", [] { select_partial(0), select_partial(3); }, [] { menu(kMenuMerge); }},
        {"Split", [] { click_pick(0, 2), click_pick(0, 3); }, [] { menu(kMenuSplit); }},
        {"Join", [] { click_pick(0, 5), click_pick(2, 0); }, [] { menu(kMenuJoin); }},
        {"Replicate", [] { select_partial(1); }, [this] { type("-1\n"), menu(kMenuReplicate); }},
        {"Harmonics", [] { select_partial(0); }, [this] { type("3 a 1 r\n"), menu(kMenuHarmonics); }},
        {"Arbitrary", [] { select_partial(3); }, [this] { type("3/2 2\n"), menu(kMenuArbitrary); }},
        {"Scale", [] { select_partial(3); }, [this] { type("1.5 2 1\n"), menu(kMenuScale); }},
        {"Mirror", [] { select_partial(1); }, [this] { type("-200\n"), menu(kMenuMirror); }},
        {"Gain", [] { select_partial(2); }, [this] { type("-6\n"), menu(kMenuGain); }},
        {"Retro", [] { select_partial(2); }, [this] { type("@\n"), menu(kMenuRetro); }},
        {"Retro", [] { select_partial(0), select_partial(3); }, [this] { type("*\n"), menu(kMenuRetro); }},
        {"Mirror", [] { select_partial(2); }, [this] { type("450\n"), menu(kMenuMirror); }},
        {"Time", [] { select_partial(1); }, [this] { type("0.25\n"), menu(kMenuTime); }},
        {"Scale", [] { select_partial(0), select_partial(2); }, [this] { type("0.5 1 -2\n"), menu(kMenuScale); }},
        {"Extend", [] { click_pick(3, 7); }, [this] { type("4\n"), menu(kMenuExtend); }},
        {"Select: All", [] {}, [] { menu(kMenuSelectAll); }, false},
        {"Pick", [] {}, [this] { type("odd\n"), menu(kMenuPick); }, false},
        {"Keep every second partial", [] {}, [] { key('7', kAltMod); }},
        {"Level up", [] { select_partial(1); }, [] { key('='); }},
        {"Level down", [] { select_partial(3); }, [] { key('-'); }},
        {"Level up", [] { click_pick(1, 2), sweepSelect = 0, directSelect = 1; }, [] { key('='); }},
        {"Fade In", [] { select_partial(0), select_partial(3); }, [] { menu(kMenuFadeIn); }},
        {"Fade Out", [] { select_partial(1); }, [] { menu(kMenuFadeOut); }},
        {"Pitch", [] { select_partial(1); }, [this] { type("1.1\n"), menu(kMenuPitch); }},
        {"Pitch", [] { select_partial(3); }, [this] { type("2\n"), menu(kMenuPitch); }},
        {"Pitch", [] { select_partial(0); }, [this] { type("v 1.5\n"), menu(kMenuPitch); }},
        {"Glide up", [] { select_partial(2); }, [] { key(')'); }},
        {"Compress low levels", [] { floorAmp = -25; }, [] { key('=', kAltMod); }},
        {"Expand low levels", [] { floorAmp = -25; }, [] { key('-', kAltMod); }},
        {"Deselect", [] { select_partial(1), click_pick(1, 2); }, [] { key(127, kCtrlMod); }, false},
        {"Select: Left", [] { parray[0][3].selected = 1, selected = 1; }, [] { key('l', kAltMod); }, false},
        {"Select: All Inverted", [] { select_partial(2); }, [] { menu(kMenuSelectAllInverted); }, false},
        {"Select: Vertical", [] { parray[1][2].selected = parray[3][4].selected = 1, selected = 1; },
         [] { key('v', kAltMod); }, false},
        {"Select: One More or Less Right", [] { parray[0][2].selected = parray[2][1].selected = 1, selected = 1; },
         [] { key(']'); }, false},
        {"Select: Remainder", [] { parray[3][3].selected = 1, selected = 1; }, [] { key('R', kShiftAltMod); }, false},
        {"Cycle selection up", [] { select_partial(1); }, [] { dispatch_special(101, kShiftMod, 0, 0); }, false},
        {"Sweep deselection", [] { select_partial(0), select_partial(1); },
         [] {
             dispatch_mouse(kLeftButton, kDown, kAltMod, px(0.0f), py(0.0f));
             dispatch_mouse(kLeftButton, kUp, kAltMod, px(0.2f), py(0.6f));
         },
         false},
        {"Nudge up", [] { click_pick(0, 2), directSelect = 1; }, [] { dispatch_special(101, 0, 0, 0); }},
        {"Sweep selection", [] {},
         [] {
             dispatch_mouse(kLeftButton, kDown, 0, px(0.1f), py(0.0f));
             dispatch_mouse(kLeftButton, kUp, 0, px(0.6f), py(0.9f));
         },
         false},
        // A click in the flat breakpoint view picks, also with Shift or Ctrl (which pan and zoom otherwise).
        {"Pick", [] {}, [] { press_release(0, px(0.4f), py(0.4f)); }, false},
        {"Pick", [] {}, [] { press_release(kShiftMod, px(0.4f), py(0.4f)); }, false},
        {"Pick", [] {}, [] { press_release(kCtrlMod, px(0.4f), py(0.4f)); }, false},
        {"Move picked breakpoints", [] { X = Y = 1, click_pick(1, 2); },
         [] {
             dispatch_mouse(kMiddleButton, kDown, 0, px(0.5f), py(0.5f));
             // Several motion events inside one gesture: one step.
             for (int s = 1; s <= 3; ++s) breakpointsTranslate(px(0.5f) + s, py(0.5f) - 4 * s);
             dispatch_mouse(kMiddleButton, kUp, 0, px(0.5f) + 3, py(0.5f) - 12);
         }},
        {"Nudge down", [] { click_pick(3, 4), directSelect = 1; }, [] { dispatch_special(103, 0, 0, 0); }},
        {"Move selected partials", [] { X = Y = 1, select_partial(1), select_partial(2); },
         [] {
             dispatch_mouse(kMiddleButton, kDown, kShiftMod, px(0.5f), py(0.5f));
             for (int s = 1; s <= 3; ++s) partialsTranslate(px(0.5f) - 2 * s, py(0.5f) - 3 * s);
             dispatch_mouse(kMiddleButton, kUp, kShiftMod, px(0.5f) - 6, py(0.5f) - 9);
         }},
    };
    for (const Case& c : cases) {
        SetUp();
        c.setup();
        const State before = capture();
        c.run();
        const State after = capture();
        ASSERT_NE(difference(before, after), "") << c.name << ": the command changed nothing";
        ASSERT_EQ(undo_steps(), 1u) << c.name;
        EXPECT_EQ(next_undo_name(), c.name);
        EXPECT_EQ(table_has_unsaved_changes(), c.analysis) << c.name;
        printed();
        EXPECT_TRUE(key(kCtrlZ, kCtrlMod)) << c.name;
        EXPECT_EQ(printed(), std::string("Undo: ") + c.name + "\n");
        EXPECT_EQ(difference(capture(), before), "") << c.name;
        EXPECT_STREQ(check_table(), "") << c.name;
        EXPECT_TRUE(key(kCtrlZ, kShiftCtrlMod)) << c.name;
        EXPECT_EQ(printed(), std::string("Redo: ") + c.name + "\n");
        EXPECT_EQ(difference(capture(), after), "") << c.name;
        EXPECT_STREQ(check_table(), "") << c.name;
    }
}

// A step keeps only the partials the command changed: a gain on one of four partials holds about that partial.
TEST_F(Undo, AStepHoldsOnlyTheChangedPartials) {
    select_partial(2);
    reset_history();
    type("-6\n");
    menu(kMenuGain);
    const std::size_t one = parray[2].size() * sizeof(Breakpoint);
    EXPECT_GE(history_bytes(), one);
    EXPECT_LT(history_bytes(), one + 1024);
    // Removing partial 1 (no range changes) keeps that partial, not the one that moved down a place.
    SetUp();
    select_partial(1);
    const std::size_t removed = parray[1].size() * sizeof(Breakpoint);
    menu(kMenuRemove);
    EXPECT_LT(history_bytes(), removed + 1024);
    // The partials after a removed one have their phases renewed: the step keeps their phases alone.
    SetUp();
    scramble_phases();
    select_partial(0);
    const std::size_t gone = parray[0].size() * sizeof(Breakpoint);
    std::size_t later = 0;
    for (int p = 1; p < partials; ++p) later += parray[static_cast<std::size_t>(p)].size() * sizeof(float);
    menu(kMenuRemove);
    ASSERT_EQ(undo_steps(), 1u);
    EXPECT_GE(history_bytes(), gone + later);
    EXPECT_LT(history_bytes(), gone + later + 1024);
    // A new frequency range renews every logfreq: the step keeps that field alone.
    SetUp();
    std::size_t points = 0;
    for (const auto& pts : parray) points += pts.size() * sizeof(float);
    begin_step("Range", StepReach::noted);
    minfreq = 150, logmaxfreq = 3, refresh_logfreq();
    end_step();
    ASSERT_EQ(undo_steps(), 1u);
    EXPECT_GE(history_bytes(), points);
    EXPECT_LT(history_bytes(), points + 1024);
}

// The level commands, the nudges, the drags and the selection commands copy only the partials they change: under
// a memory limit below the table's own size they stay undoable, where a command that needs a copy of the whole
// table cannot be undone.
TEST_F(Undo, NotedCommandsNeedNoRoomForTheWholeTable) {
    struct Case {
        const char* name;
        std::function<void()> run;
        bool undoable;
        std::function<void()> setup = [] {};  // beside partial 2 selected
    };
    const Case cases[] = {
        {"Gain", [this] { type("-6\n"), menu(kMenuGain); }, true},
        {"Level up", [] { key('='); }, true},
        {"Fade In", [] { menu(kMenuFadeIn); }, true},
        {"Fade Out", [] { menu(kMenuFadeOut); }, true},
        {"Pitch", [this] { type("1.1\n"), menu(kMenuPitch); }, true},
        {"Scale", [this] { type("1.5 2 1\n"), menu(kMenuScale); }, true},
        {"Time", [this] { type("0.05\n"), menu(kMenuTime); }, true},
        {"Mirror", [this] { type("-450\n"), menu(kMenuMirror); }, true},
        {"Retro", [this] { type("*\n"), menu(kMenuRetro); }, true},
        {"Remove", [] { menu(kMenuRemove); }, true},
        {"Split", [] { menu(kMenuSplit); }, true, [] { click_pick(0, 2), click_pick(0, 3); }},
        {"Join", [] { menu(kMenuJoin); }, true, [] { click_pick(0, 5), click_pick(2, 0); }},
        {"Extend", [this] { type("4\n"), menu(kMenuExtend); }, true, [] { click_pick(3, 7); }},
        {"Replicate", [this] { type("-1\n"), menu(kMenuReplicate); }, true},
        {"Deselect", [] { key(127, kCtrlMod); }, true},
        {"Cycle selection up", [] { dispatch_special(101, kShiftMod, 0, 0); }, true},
        {"Sweep selection",
         [] {
             dispatch_mouse(kLeftButton, kDown, 0, px(0.0f), py(0.0f));
             dispatch_mouse(kLeftButton, kUp, 0, px(0.15f), py(0.45f));
         },
         true},
        {"Nudge up", [] { dispatch_special(101, 0, 0, 0); }, true, [] { click_pick(2, 2), directSelect = 1; }},
        {"Move picked breakpoints",
         [] {
             dispatch_mouse(kMiddleButton, kDown, 0, px(0.5f), py(0.5f));
             breakpointsTranslate(px(0.5f) - 2, py(0.5f) - 4);
             dispatch_mouse(kMiddleButton, kUp, 0, px(0.5f) - 2, py(0.5f) - 4);
         },
         true, [] { X = Y = 1, click_pick(2, 2); }},
        {"Move selected partials",
         [] {
             dispatch_mouse(kMiddleButton, kDown, kShiftMod, px(0.5f), py(0.5f));
             partialsTranslate(px(0.5f) - 2, py(0.5f) - 4);
             dispatch_mouse(kMiddleButton, kUp, kShiftMod, px(0.5f) - 2, py(0.5f) - 4);
         },
         true, [] { X = Y = 1; }},
    };
    for (const Case& c : cases) {
        SetUp();
        select_partial(2);
        c.setup();
        const State before = capture();
        set_history_limit(table_bytes() - 1);
        printed();
        c.run();
        const State after = capture();
        const std::string text = printed();
        const std::string refusal = std::string(c.name) + " cannot be undone: the analysis is too large to copy\n";
        EXPECT_EQ(text.find(refusal) == std::string::npos, c.undoable) << c.name << ": " << text;
        ASSERT_EQ(undo_steps(), c.undoable ? 1u : 0u) << c.name;
        if (!c.undoable) continue;
        EXPECT_LT(history_bytes(), table_bytes() / 2) << c.name;
        ASSERT_TRUE(undo_step()) << c.name;
        EXPECT_EQ(difference(capture(), before), "") << c.name;
        ASSERT_TRUE(redo_step()) << c.name;
        EXPECT_EQ(difference(capture(), after), "") << c.name;
    }
}

// A step that copies only what its command notes, run straight on the history after one earlier step: what the
// command does inside it, what is printed, the steps left and whether the check found a write it did not note.
// Every step kept is taken back and forth bit for bit.
TEST_F(Undo, NotedStepsKeepWhatTheCommandNoted) {
    struct Case {
        const char* what;
        std::function<void()> run;
        const char* says;
        std::size_t steps;  // the earlier step, and this one when it is kept
        bool check_fails = false;
    };
    const Case cases[] = {
        {"a noted write", [] { note_partial_write(1), parray[1][0].amp = -3; }, "", 2},
        {"noted again after a write",
         [] {
             note_partial_write(2), parray[2][0].amp = -3;
             note_partial_write(2), parray[2][1].freq = 510;
         },
         "", 2},
        {"noted, nothing changed", [] { note_partial_write(0); }, "", 1},
        {"a selection flag only", [] { note_partial_write(3), parray[3][0].selected = 1, selected = 1; }, "", 2},
        {"appended partials",
         [] {
             note_partial_write(0), parray[0][1].freq = 310;
             append_partial(steady(3, 0, 0.1f, 900));
             note_partial_write(partials - 1), parray.back()[0].amp = -7;
             append_partial(steady(2, 0.5f, 0.1f, 950));
         },
         "", 2},
        {"a replaced partial", [] { replace_partial(0, steady(2, 0.3f, 0.1f, 320)); }, "", 2},
        {"ranges", [] { maxamp = 3; }, "", 2},
        {"written without a note", [] { parray[3][0].amp = -3; },
         "Undo check: Probe changed partials it did not note\n", 0, true},
        {"one noted, another not", [] { note_partial_write(0), parray[0][0].amp = -2, parray[3][0].amp = -3; },
         "Undo check: Probe changed partials it did not note\n", 0, true},
        {"a removal", [] { erase_partial(0); }, "", 2},
        {"a move", [] { move_partial_to_end(1); }, "", 2},
        {"a move, then a write", [] { move_partial_to_end(0), replace_partial(3, steady(2, 0.3f, 0.1f, 320)); }, "",
         2},
        {"writes, removals, moves and appends",
         [] {
             note_partial_write(3), parray[3][0].amp = -3;
             erase_partial(1);
             append_partial(steady(3, 0, 0.1f, 900));
             move_partial_to_end(0);
             note_partial_write(0), parray[0][1].freq = 510;
             erase_partials({0, 0, 1, 0});  // the first appended partial, now third
             append_partial(steady(2, 0.5f, 0.1f, 950));
         },
         "", 2},
        {"a removal not in the order of the rows", [] { move_partial_to_end(2), erase_partial(0); }, "", 2},
        {"renewed phases", [] { renew_phases(1); }, "", 2},
        {"renewed phases, then the partial written", [] { renew_phases(1), note_partial_write(1), parray[1][0].amp = -3; },
         "", 2},
        {"renewed phases, then the partial removed", [] { renew_phases(1), erase_partial(1); }, "", 2},
        {"renewed phases of partials that move or stay",
         [] {
             renew_phases(2), renew_phases(3);
             move_partial_to_end(2);
             erase_partial(0);
             append_partial(steady(3, 0, 0.1f, 900));
         },
         "", 2},
        {"logfreq renewed for a new range", [] { minfreq = 150, logmaxfreq = 3, refresh_logfreq(); }, "", 2},
        {"both fields renewed, then partials removed and moved",
         [] {
             renew_phases(1), renew_phases(3);
             minfreq = 150, logmaxfreq = 3, refresh_logfreq();
             erase_partial(0);
             move_partial_to_end(0);
         },
         "", 2},
        {"renewed phases over the limit", [] { set_history_limit(16), renew_phases(1); },
         "Probe cannot be undone: the analysis is too large to copy\n", 0},
        {"a removal written without a note", [] { erase_partial(0), parray[0][0].amp = -3; },
         "Undo check: Probe changed partials it did not note\n", 0, true},
        {"a command noting nothing inside it",
         [] {
             StepScope inner("Inner");
             parray[3][0].amp = -3;
         },
         "Probe cannot be undone: it changed more than it noted\n", 0},
        {"a noted command inside it",
         [] {
             StepScope inner("Inner", StepReach::noted);
             note_partial_write(3), parray[3][0].amp = -3;
         },
         "", 2},
        {"over the limit, nothing changed", [] { set_history_limit(64), note_partial_write(1); }, "", 1},
        {"over the limit, changed", [] { set_history_limit(64), note_partial_write(1), parray[1][0].amp = -3; },
         "Probe cannot be undone: the analysis is too large to copy\n", 0},
    };
    for (const Case& c : cases) {
        SetUp();
        scramble_phases();
        select_partial(2);
        key('=');
        ASSERT_EQ(undo_steps(), 1u);
        const std::size_t failures = undo_check_failures();
        const State before = capture();
        printed();
        begin_step("Probe", StepReach::noted);
        c.run();
        end_step();
        const State after = capture();
        EXPECT_EQ(printed(), c.says) << c.what;
        EXPECT_EQ(undo_check_failures() - failures, c.check_fails ? 1u : 0u) << c.what;
        check_failures_ = undo_check_failures();
        ASSERT_EQ(undo_steps(), c.steps) << c.what;
        EXPECT_STREQ(check_table(), "") << c.what;
        if (c.steps < 2) continue;
        EXPECT_EQ(next_undo_name(), "Probe") << c.what;
        ASSERT_TRUE(undo_step()) << c.what;
        EXPECT_EQ(difference(capture(), before), "") << c.what;
        EXPECT_STREQ(check_table(), "") << c.what;
        ASSERT_TRUE(redo_step()) << c.what;
        EXPECT_EQ(difference(capture(), after), "") << c.what;
    }
}

TEST_F(Undo, NothingToUndoOrRedoRefusalsAndCancelsLeaveNoStep) {
    EXPECT_FALSE(key(kCtrlZ, kCtrlMod));
    EXPECT_EQ(printed(), "Nothing to undo\n");
    EXPECT_FALSE(key(kCtrlY, kCtrlMod));
    EXPECT_EQ(printed(), "Nothing to redo\n");
    EXPECT_FALSE(menu(kMenuUndo));
    EXPECT_EQ(printed(), "Nothing to undo\n");
    EXPECT_FALSE(menu(kMenuRedo));
    EXPECT_EQ(printed(), "Nothing to redo\n");
    // Refused: nothing selected for Merge; nothing picked for Split; cancelled: a gain dialogue answered -c.
    menu(kMenuMerge);
    menu(kMenuSplit);
    select_partial(1);
    reset_history();
    type("-c\n");
    menu(kMenuGain);
    flat = bps = 0;
    menu(kMenuRemove);  // outside selection mode
    editing();
    key('c');           // the view changes nothing undoable
    key('h');
    EXPECT_EQ(undo_steps(), 0u);
    EXPECT_FALSE(table_has_unsaved_changes());
    printed();
    key(kCtrlZ, kCtrlMod);
    EXPECT_EQ(printed(), "Nothing to undo\n");
}

TEST_F(Undo, ANewChangeDropsTheRedoSteps) {
    select_partial(1);
    type("-6\n");
    menu(kMenuGain);
    type("3\n");
    menu(kMenuGain);
    ASSERT_EQ(undo_steps(), 2u);
    key(kCtrlZ, kCtrlMod);
    EXPECT_EQ(redo_steps(), 1u);
    key('=');
    EXPECT_EQ(redo_steps(), 0u);
    EXPECT_EQ(undo_steps(), 2u);
    EXPECT_EQ(next_undo_name(), "Level up");
    printed();
    key(kCtrlY, kCtrlMod);
    EXPECT_EQ(printed(), "Nothing to redo\n");
}

TEST_F(Undo, TheHelpBlockNamesTheNextUndo) {
    EXPECT_EQ(undo_line(), "");
    select_partial(1);
    key('=');
    EXPECT_EQ(undo_line(), "Ctrl+Z undoes: Level up");
    gShowHelp = 1;
    DrawList list;
    build_overlay(list, 200, 200);
    bool shown = false;
    for (const auto& l : list.labels) shown = shown || l.text == "Ctrl+Z undoes: Level up";
    EXPECT_TRUE(shown);
    key(kCtrlZ, kCtrlMod);
    EXPECT_EQ(undo_line(), "");
}

// The undo line names what Ctrl+Z takes back at each moment of a drag: the step before until the drag has moved
// something, then the drag; its release redraws, so the window shows the line as the history now stands.
TEST_F(Undo, TheUndoLineFollowsADrag) {
    X = Y = 1;
    press_release(0, px(0.4f), py(0.4f));
    ASSERT_EQ(undo_line(), "Ctrl+Z undoes: Pick");
    click_pick(1, 2);
    dispatch_mouse(kMiddleButton, kDown, 0, px(0.5f), py(0.5f));
    EXPECT_EQ(undo_line(), "Ctrl+Z undoes: Pick");
    current_motion()(px(0.5f) + 1, py(0.5f) - 4);
    EXPECT_EQ(undo_line(), "Ctrl+Z undoes: Move picked breakpoints");
    EXPECT_TRUE(dispatch_mouse(kMiddleButton, kUp, 0, px(0.5f) + 1, py(0.5f) - 4));
    EXPECT_EQ(undo_line(), "Ctrl+Z undoes: Move picked breakpoints");
    // Undo inside a drag takes back what it moved so far: the line names the step before (the first drag) until
    // the rest of the drag moves something.
    dispatch_mouse(kMiddleButton, kDown, 0, px(0.5f), py(0.5f));
    current_motion()(px(0.5f) + 2, py(0.5f) - 8);
    key(kCtrlZ, kCtrlMod);
    EXPECT_EQ(undo_line(), "Ctrl+Z undoes: Move picked breakpoints");
    current_motion()(px(0.5f) + 3, py(0.5f) - 12);
    EXPECT_EQ(undo_line(), "Ctrl+Z undoes: Move picked breakpoints");
    dispatch_mouse(kMiddleButton, kUp, 0, px(0.5f) + 3, py(0.5f) - 12);
    key(kCtrlZ, kCtrlMod);
    key(kCtrlZ, kCtrlMod);
    EXPECT_EQ(undo_line(), "Ctrl+Z undoes: Pick");
}

// Undo in the middle of a drag takes back what the drag did so far; the rest of it is a step of its own.
TEST_F(Undo, UndoDuringADragSplitsTheGesture) {
    X = Y = 1;
    click_pick(1, 2);
    const State before = capture();
    dispatch_mouse(kMiddleButton, kDown, 0, px(0.5f), py(0.5f));
    breakpointsTranslate(px(0.5f) + 1, py(0.5f) - 4);
    key(kCtrlZ, kCtrlMod);
    EXPECT_EQ(difference(capture(), before), "");
    EXPECT_TRUE(step_open());
    breakpointsTranslate(px(0.5f) + 2, py(0.5f) - 8);
    dispatch_mouse(kMiddleButton, kUp, 0, px(0.5f) + 2, py(0.5f) - 8);
    EXPECT_FALSE(step_open());
    EXPECT_EQ(undo_steps(), 1u);
    key(kCtrlZ, kCtrlMod);
    EXPECT_EQ(difference(capture(), before), "");
}

// A command that copies the whole table, run in the middle of a drag that copies only what it moves, splits the
// drag the same way: what the drag did before it is a step, the rest of the drag with the command another.
TEST_F(Undo, AWholeTableCommandDuringADragSplitsTheGesture) {
    X = Y = 1;
    click_pick(1, 2);
    select_partial(3);
    const std::size_t failures = undo_check_failures();
    const State before = capture();
    dispatch_mouse(kMiddleButton, kDown, 0, px(0.5f), py(0.5f));
    breakpointsTranslate(px(0.5f) + 1, py(0.5f) - 4);
    const State moved = capture();
    {
        StepScope whole("Whole table");
        parray[3][0].amp = -3;
    }
    EXPECT_EQ(undo_steps(), 1u);
    EXPECT_TRUE(step_open());
    breakpointsTranslate(px(0.5f) + 2, py(0.5f) - 8);
    dispatch_mouse(kMiddleButton, kUp, 0, px(0.5f) + 2, py(0.5f) - 8);
    EXPECT_EQ(undo_steps(), 2u);
    EXPECT_EQ(undo_check_failures(), failures);
    ASSERT_TRUE(undo_step());
    EXPECT_EQ(difference(capture(), moved), "");
    ASSERT_TRUE(undo_step());
    EXPECT_EQ(difference(capture(), before), "");
}

TEST_F(Undo, TheOldestStepsGoWhenTheHistoryIsFull) {
    select_partial(3);
    set_history_limit(table_bytes());  // the table can be copied, but few steps fit
    for (int i = 0; i < 40; ++i) key('=');
    std::string text = printed();
    EXPECT_LT(undo_steps(), 40u);
    EXPECT_GT(undo_steps(), 1u);
    EXPECT_LE(history_bytes(), table_bytes());
    const std::string notice = "Undo history full: the oldest steps are dropped\n";
    ASSERT_NE(text.find(notice), std::string::npos) << text;
    EXPECT_EQ(text.find(notice), text.rfind(notice));  // said once
    // The steps kept are the newest: undoing them all leaves the levels of the dropped ones.
    const std::size_t kept = undo_steps();
    while (undo_step()) {
    }
    EXPECT_FLOAT_EQ(parray[3][0].amp, -30 + 40 - static_cast<float>(kept));
}

TEST_F(Undo, ATableTooLargeToCopyStillRunsTheCommand) {
    select_partial(1);
    key('=');
    ASSERT_EQ(undo_steps(), 1u);
    set_history_limit(64);
    note_table_saved();
    printed();
    key('=');
    EXPECT_FLOAT_EQ(parray[1][0].amp, -18);
    EXPECT_EQ(printed(), "Level up cannot be undone: the analysis is too large to copy\n");
    EXPECT_EQ(undo_steps(), 0u);  // the earlier step no longer fits the table
    EXPECT_TRUE(table_has_unsaved_changes());
    key('c');
    EXPECT_EQ(printed(), "");
}

TEST_F(Undo, TheMemoryLimitComesFromTheEnvironment) {
    struct Case {
        const char* value;
        std::size_t bytes;  // 0: the default
    } cases[] = {{"1000", 1000}, {"64K", 64u << 10}, {"3M", 3u << 20}, {"2g", std::size_t{2} << 30},
                 {"lots", 0}, {"12Q", 0}, {"", 0}};
    unsetenv("LUMENTROVE_UNDO_MEMORY");
    const std::size_t fallback = default_history_limit();
    EXPECT_GT(fallback, 0u);
    for (const Case& c : cases) {
        setenv("LUMENTROVE_UNDO_MEMORY", c.value, 1);
        EXPECT_EQ(default_history_limit(), c.bytes ? c.bytes : fallback) << c.value;
    }
    unsetenv("LUMENTROVE_UNDO_MEMORY");
}

// Ctrl+Z and Ctrl+Y arrive as control characters 26 and 25: only the history keys bind them.
TEST_F(Undo, TheHistoryKeysCollideWithNothing) {
    const std::span<const KeyBinding> others[] = {view_keys(), selection_keys(), level_keys(), misc_keys(),
                                                  playback_keys()};
    for (auto table : others)
        for (const KeyBinding& b : table) EXPECT_TRUE(b.key != kCtrlZ && b.key != kCtrlY) << b.key;
    select_partial(1);
    key('=');
    key(kCtrlZ, kShiftCtrlMod);  // Shift+Ctrl+Z is redo, not undo
    EXPECT_EQ(undo_steps(), 1u);
    key(kCtrlZ, kCtrlMod);
    EXPECT_EQ(undo_steps(), 0u);
}

TEST_F(Undo, QuitAsksOnlyWithUnsavedChanges) {
    type("n\n");
    // Without a change Quit would end the test program: here the mark is checked before the change, and the
    // question after it. Selecting alone leaves nothing unsaved.
    menu(kMenuSelectAll);
    key(127, kCtrlMod);
    EXPECT_FALSE(table_has_unsaved_changes());
    select_partial(1);
    key('=');
    EXPECT_TRUE(table_has_unsaved_changes());
    printed();
    EXPECT_FALSE(menu(kMenuQuit));
    EXPECT_EQ(printed(), "Lumentrove> Quit with unsaved changes? (y/n) Command cancelled\n");
    EXPECT_EQ(partials, 4);
}

// Random commands with random undo and redo in between, against a model that keeps a full copy of every state.
TEST_F(Undo, RandomWalkAgreesWithFullCopies) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SetUp();
        // Twelve partials of different lengths and times, so that removals and merges have room to work.
        reset_table();
        std::vector<std::vector<Breakpoint>> ps;
        for (int p = 0; p < 12; ++p)
            ps.push_back(steady(4 + p % 5, 0.1f * static_cast<float>(p % 7), 0.1f, 150 + 40 * static_cast<float>(p),
                                -20 - static_cast<float>(p)));
        load(ps);
        numbOfCands = partials;
        std::mt19937 rng(seed);
        auto roll = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        std::vector<State> model{capture()};
        std::size_t at = 0;
        for (int step = 0; step < 150; ++step) {
            // Keeping every second partial (the last case) is rare: it halves the table.
            int what = roll(30);
            if (what >= 14 && what < 29) what = 3 + (what - 14) % 11;
            SCOPED_TRACE("command " + std::to_string(what));
            if (what < 3) {
                bool undo = what < 2;
                key(undo ? kCtrlZ : kCtrlY, kCtrlMod);
                if (undo && at > 0) --at;
                if (!undo && at + 1 < model.size()) ++at;
            } else {
                const State was = capture();
                switch (what) {
                    case 3: {  // a sweep over a random rectangle
                        dispatch_mouse(kLeftButton, kDown, roll(3) == 0 ? kAltMod : 0, roll(200), roll(200));
                        dispatch_mouse(kLeftButton, kUp, 0, roll(200), roll(200));
                        break;
                    }
                    case 4: key('='); break;
                    case 5: type("-3\n"), menu(kMenuGain); break;
                    case 6: menu(kMenuRemove); break;
                    case 7: menu(kMenuMerge); break;
                    case 8: type("2\n"), menu(kMenuPitch); break;
                    case 9: type("-1\n"), menu(kMenuReplicate); break;
                    case 10: menu(kMenuSelectAll); break;
                    case 11: key(127, kCtrlMod); break;
                    case 12: {  // a click pick
                        int x = roll(200), y = roll(200);
                        dispatch_mouse(kLeftButton, kDown, 0, x, y);
                        dispatch_mouse(kLeftButton, kUp, 0, x, y);
                        break;
                    }
                    case 13: {  // a drag of the picks
                        int x = roll(200), y = roll(200);
                        X = Y = 1;
                        dispatch_mouse(kMiddleButton, kDown, 0, x, y);
                        if (step_open()) breakpointsTranslate(x + roll(5), y - roll(5));
                        dispatch_mouse(kMiddleButton, kUp, 0, x, y);
                        break;
                    }
                    default: key('7', kAltMod); break;
                }
                if (!difference(was, capture()).empty()) {
                    model.resize(at + 1);
                    model.push_back(capture());
                    ++at;
                }
                if (partials > 40) {  // keep the table small: take the growth back (it stays a redo step)
                    key(kCtrlZ, kCtrlMod);
                    --at;
                }
            }
            ASSERT_EQ(difference(capture(), model[at]), "") << "seed " << seed << " step " << step;
            ASSERT_STREQ(check_table(), "") << "seed " << seed << " step " << step;
            ASSERT_EQ(undo_steps(), at) << "seed " << seed << " step " << step;
            ASSERT_EQ(redo_steps(), model.size() - 1 - at) << "seed " << seed << " step " << step;
        }
        printed();
    }
}

}  // namespace
