// Script lines: how they read, which menu entry or key they reach, and how a run tells a command that ran from
// one refused, cancelled or left short of answers.
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "sound/sound_availability.h"
#include "edit_fixture.h"
#include "input/key_table.h"
#include "input/menu.h"
#include "input/menu_state.h"
#include "input/menu_tree.h"
#include "input/script_line.h"
#include "input/script_run.h"
#include "view/view_state.h"

namespace {

// A refused line fails the test but comes back as an empty ScriptLine, so the caller's own checks
// go on instead of throwing. The std::get in the message runs only when the expectation fails,
// which is just when the variant holds the reason.
ScriptLine parsed(const std::string& text) {
    auto r = parse_script_line(text);
    EXPECT_TRUE(std::holds_alternative<ScriptLine>(r)) << text << ": " << std::get<std::string>(r);
    return std::holds_alternative<ScriptLine>(r) ? std::get<ScriptLine>(r) : ScriptLine{};
}

TEST(ScriptLineTest, FormsAndTheirFields) {
    using V = std::vector<std::string>;
    // The first bar ends the path, and each further bar starts a new answer. Blanks around labels
    // and answers are dropped, and an answer stays text: "-6" is not turned into a number here.
    ScriptLine l = parsed("  Process > Shift > Gain... | -6 ");
    EXPECT_EQ(l.action, ScriptAction::menu);
    EXPECT_EQ(l.path, (V{"Process", "Shift", "Gain..."}));
    EXPECT_EQ(l.answers, (V{"-6"}));
    l = parsed("Edit > Select > Pick... | size > 20 | x");  // a '>' inside an answer is the answer's
    EXPECT_EQ(l.path, (V{"Edit", "Select", "Pick..."}));
    EXPECT_EQ(l.answers, (V{"size > 20", "x"}));
    // Blank and comment lines parse without error, as lines with nothing to do. Signs behind the
    // '#' are not read as path or answers.
    for (const char* blank : {"", "   ", "# a comment", "   # indented | with > signs"})
        EXPECT_EQ(parsed(blank).action, ScriptAction::none) << blank;

    l = parsed("select time 0.5 1.2");
    EXPECT_EQ(l.action, ScriptAction::select);
    ASSERT_TRUE(l.time);
    EXPECT_EQ(l.time->from, 0.5);
    EXPECT_EQ(l.time->to, 1.2);
    EXPECT_FALSE(l.freq);
    // The ranges may come in either order, and the bounds stay as written: 2000 to 100 is not
    // sorted by the parser.
    l = parsed("deselect freq 2000 100 time 1 0");
    EXPECT_EQ(l.action, ScriptAction::deselect);
    ASSERT_TRUE(l.freq && l.time);
    EXPECT_EQ(l.freq->from, 2000);
    EXPECT_EQ(l.time->to, 0);
    // With neither range given the sweep has no bounds, which is how "all" is told from a limited
    // sweep.
    l = parsed("select all");
    EXPECT_EQ(l.action, ScriptAction::select);
    EXPECT_FALSE(l.time || l.freq);
    // Unlike "all", "none" is no sweep: it becomes a menu line whose path leads to the Select None
    // command.
    l = parsed("select none");
    EXPECT_EQ(l.action, ScriptAction::menu);
    EXPECT_EQ(menu_code_of(l.path), kMenuSelectNone);

    l = parsed("save my take.sdif");  // names keep their blanks
    EXPECT_EQ(l.action, ScriptAction::save);
    EXPECT_EQ(l.name, "my take.sdif");
    l = parsed("export spear selected out.txt");
    EXPECT_EQ(l.action, ScriptAction::export_to);
    EXPECT_TRUE(l.selected);
    EXPECT_EQ(l.name, "out.txt");
    // The word is a flag only when a name follows it, as in the line before; here it is the last
    // word in front of the bar, so it is the name.
    l = parsed("export sdif selected | 0.01");  // a file may be called "selected"
    EXPECT_FALSE(l.selected);
    EXPECT_EQ(l.name, "selected");
    EXPECT_EQ(l.answers, (V{"0.01"}));
    l = parsed("render --float bell.aiff");
    EXPECT_EQ(l.action, ScriptAction::render);
    EXPECT_TRUE(l.with_float);
    EXPECT_EQ(l.name, "bell.aiff");
}

TEST(ScriptLineTest, LinesThatAreNoFormSayWhy) {
    struct Case {
        const char* line;
        const char* why;  // part of the reason
    } cases[] = {
        {"key", "key NAME"},
        {"key hyper+x", "no key is called"},
        {"select time 1", "a sweep reads"},
        {"select time a b", "a sweep reads"},
        {"select time 0 1 time 2 3", "a sweep reads"},
        {"select pitch 1 2", "a sweep reads"},
        {"save", "needs a file name"},
        {"render ", "needs a file name"},
        {"export wav out.wav", "no export format \"wav\""},
        {"export spear", "an export reads"},
        {"Process >  > Gain...", "a label on each side"},
    };
    for (const Case& c : cases) {
        auto r = parse_script_line(c.line);
        // This must be an ASSERT: on a line wrongly accepted, the std::get below would throw.
        ASSERT_TRUE(std::holds_alternative<std::string>(r)) << c.line;
        EXPECT_NE(std::get<std::string>(r).find(c.why), std::string::npos) << c.line << ": " << std::get<std::string>(r);
    }
}

// Ctrl with a letter gives its control code, the letter's place in the alphabet: z is the 26th, so
// 26, with or without Shift. A capital letter implies Shift, but '+' alone does not. The special
// flag keeps the arrow keys apart from characters with the same number: 101 is also 'e', and 100
// is 'd'.
TEST(ScriptLineTest, KeyNamesAsTheWindowSystemSendsThem) {
    struct Case {
        const char* name;
        int key, mods;
        bool special;
    } cases[] = {
        {"=", '=', 0, false},          {"+", '+', 0, false},         {"shift++", '+', kShiftMod, false},
        {"R", 'R', kShiftMod, false},  {"shift+r", 'R', kShiftMod, false},
        {"ctrl+z", 26, kCtrlMod, false}, {"Ctrl+Shift+Z", 26, kShiftCtrlMod, false},
        {"alt+7", '7', kAltMod, false}, {"space", ' ', 0, false},     {"Shift+Space", ' ', kShiftMod, false},
        {"Delete", 127, 0, false},     {"esc", 27, 0, false},        {"return", '\r', 0, false},
        {"up", 101, 0, true},          {"ctrl+Left", 100, kCtrlMod, true},
    };
    for (const Case& c : cases) {
        auto k = parse_key_name(c.name);
        ASSERT_TRUE(k) << c.name;
        EXPECT_EQ(k->key, c.key) << c.name;
        EXPECT_EQ(k->mods, c.mods) << c.name;
        EXPECT_EQ(k->special, c.special) << c.name;
    }
    for (const char* bad : {"", "shift+", "ab", "meta+x", "f13"}) EXPECT_FALSE(parse_key_name(bad)) << bad;
}

// Every command of the tree, found by its path of labels; the View entries by the labels they show now.
TEST(ScriptMenuTest, EveryPathOfTheTreeFindsItsCode) {
    // The settings go first, since the labels of the View entries depend on them.
    reset_settings();
    reset_menu_tree();
    int leaves = 0;
    // A std::function, because the lambda has to call itself by name. The path is passed by value,
    // so one branch cannot lengthen the path of its neighbour.
    std::function<void(std::span<const MenuEntry>, std::vector<std::string>)> walk =
        [&](std::span<const MenuEntry> level, std::vector<std::string> path) {
            for (const MenuEntry& e : level) {
                auto p = path;
                p.emplace_back(e.label);
                if (!e.submenu.empty()) {
                    EXPECT_FALSE(menu_code_of(p)) << "a submenu is no command: " << e.label;
                    walk(e.submenu, p);
                } else if (e.code != kViewMenuCode) {
                    // Entries with kViewMenuCode are left out of the walk; a few of them are
                    // looked up by label further down.
                    EXPECT_EQ(menu_code_of(p), e.code) << e.label;
                    ++leaves;
                }
            }
        };
    walk(main_menu_entries(), {});
    // Guards against a tree that is empty or nearly so, over which the walk would pass without
    // checking much.
    EXPECT_GT(leaves, 40);
    using V = std::vector<std::string>;
    EXPECT_EQ(menu_code_of(V{"Edit", "Select", "All"}), kMenuSelectAll);  // "Select " and "All " as shown
    EXPECT_EQ(menu_code_of(V{"View", "Flat"}), kMenuFlat);
    EXPECT_FALSE(menu_code_of(V{"View", "3-D"}));
    EXPECT_FALSE(menu_code_of(V{"View", "Breakpoints"}));  // only in the flat view
    // The tree is rebuilt after the change, so that the same command is now found as "3-D" and no
    // longer as "Flat".
    flat = 1;
    reset_menu_tree();
    EXPECT_EQ(menu_code_of(V{"View", "3-D"}), kMenuFlat);
    EXPECT_EQ(menu_code_of(V{"View", "Breakpoints"}), kMenuBreakpoints);
    // The empty path, paths that stop at a submenu, one that runs on past a command, and one in
    // the wrong case: labels must match in case.
    for (const V& bad : {V{}, V{"Edit"}, V{"Edit", "Remove", "More"}, V{"edit", "remove"}, V{"View"},
                         V{"View", "Axes", "x"}})
        EXPECT_FALSE(menu_code_of(bad)) << bad.size();
    reset_settings();
    reset_menu_tree();
}

struct ScriptRun : TableTest {
    void SetUp() override {
        TableTest::SetUp();
        reset_view_state();
        reset_menu_state();
        reset_menu_tree();
        // With this set, commands that play are refused with this very text, which the outcomes
        // below compare. TearDown takes it back, so it does not leak into later tests.
        run_without_sound("No sound in script mode");
        // Partials at 300, 400 and 500 Hz; times 0 to 0.5 s, the last from 1 s.
        load({steady(6, 0, 0.1f, 300), steady(6, 0, 0.1f, 400), steady(6, 1, 0.1f, 500)});
    }
    void TearDown() override {
        run_without_sound(nullptr);
        TableTest::TearDown();
    }
    // An empty result means the command ran; otherwise it is the reason it did not, or did not end
    // cleanly.
    std::string run(const std::string& text) { return run_script_line(parsed(text)); }
};

// The lines share one table and run in order, each building on the state left by those before: the
// gain is refused first for the view mode, then for the empty selection, and only then reaches its
// dialogue.
TEST_F(ScriptRun, OutcomesOfTheDialogues) {
    struct Case {
        const char* line;
        const char* why;  // empty: the command ran
    } cases[] = {
        {"Process > Shift > Gain... | -6",
         "Invalid Selection Mode for: Gain Shift: choose View > Flat or View > Breakpoints first"},  // not yet flat
        {"View > Flat", ""},
        {"View > Breakpoints", ""},
        {"Process > Shift > Gain... | -6", "Lumentrove> nothing selected: Gain Shift needs selected breakpoints"},
        {"Edit > Select > All", ""},
        {"Process > Shift > Gain...", "the dialogue asks for more answers than the line gives (\"Enter gain shift (dB):\")"},
        {"Process > Shift > Gain... | -c", "Command cancelled"},
        {"Process > Shift > Gain... | -6 | 7", "the line gives more answers than the dialogue asks for"},
        {"Process > Shift > Gain... | -6", ""},
        {"Edit > Nothing", "no menu entry \"Edit > Nothing\""},
        {"key shift+space", "No sound in script mode"},
        {"Play > All", "No sound in script mode"},
        {"key ctrl+z", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.line), c.why) << c.line;
    // A line with answers left over ran its command before it was found out: one gain of -6 stays, the other was
    // taken back.
    EXPECT_EQ(parray[0][0].amp, -26.0f);
    // Redo brings back the second gain. The level goes from -20 to -26 with the line that had an
    // answer too many, to -32 with the good line, back to -26 by the undo, and to -32 again.
    EXPECT_EQ(run("key ctrl+shift+z"), "");
    EXPECT_EQ(parray[0][0].amp, -32.0f);
}

// Each flag string has one digit per breakpoint. Times 0.1 to 0.3 take the second to fourth of
// partial 0, both bounds included. Partial 2 starts at 1 s, so 1.2 to 1.3 takes its third and
// fourth, and a point must lie within both ranges when both are given.
TEST_F(ScriptRun, SweepsTakeInTheirBoundsAsTheWindowsSweepDoes) {
    struct Case {
        const char* line;
        const char* flags0;
        const char* flags2;
    } cases[] = {
        {"select time 0.1 0.3", "011100", "000000"},
        {"select freq 300 400", "111111", "000000"},
        {"select freq 450 10000 time 1.2 1.3", "000000", "001100"},
        {"select all", "111111", "111111"},
    };
    for (const Case& c : cases) {
        // Cleared before each line, so that the flags show what this line selected and nothing
        // left from the one before.
        for (auto& p : parray)
            for (auto& b : p) b.selected = 0;
        EXPECT_EQ(run(c.line), "") << c.line;
        EXPECT_EQ(flags(0), c.flags0) << c.line;
        EXPECT_EQ(flags(2), c.flags2) << c.line;
        EXPECT_EQ(sweepSelect, 1);
    }
    logpos = 1;  // on the logarithmic axis the bounds are log-frequencies
    for (auto& p : parray)
        for (auto& b : p) b.selected = 0;
    // Both bounds lie exactly on a partial, and both partials must be taken, so the conversion to
    // log-frequency may not push either outside.
    EXPECT_EQ(run("select freq 400 500"), "");
    EXPECT_EQ(flags(0), "000000");
    EXPECT_EQ(flags(1), "111111");
    EXPECT_EQ(flags(2), "111111");
    logpos = 0;
    EXPECT_EQ(run("select all"), "");
    flat = 1;  // deselection: Alt+drag in the flat view
    // The points at 0, 0.1 and 0.2 s lose their selection; partial 2 begins at 1 s and keeps all
    // of its own.
    EXPECT_EQ(run("deselect time 0 0.25"), "");
    EXPECT_EQ(flags(0), "000111");
    EXPECT_EQ(flags(2), "111111");
    EXPECT_EQ(run("key ctrl+z"), "");  // a sweep is one undo step
    EXPECT_EQ(flags(0), "111111");
}

TEST_F(ScriptRun, AScriptStopsAtItsFirstFailureNamingTheLine) {
    std::ostringstream err;
    // Collects what the run reports on std::cerr. The checks up to the restoring line are EXPECTs,
    // which do not return early; a return in between would leave std::cerr writing to a buffer
    // already destroyed.
    auto* old = std::cerr.rdbuf(err.rdbuf());
    std::istringstream ok("# levels\nView > Flat\n\nView > Breakpoints\nEdit > Select > All\nProcess > Shift > Gain... | -6\n");
    EXPECT_EQ(run_script(ok, "levels.txt"), 0);
    // The view and levels left by the first script carry over, so the gain here fails for its
    // empty selection and not for the view mode.
    std::istringstream bad("Edit > Select > None\n# none left\nProcess > Shift > Gain... | 3\nkey =\n");
    EXPECT_EQ(run_script(bad, "s"), 1);
    std::cerr.rdbuf(old);
    EXPECT_EQ(err.str(), "s:3: Lumentrove> nothing selected: Gain Shift needs selected breakpoints\n");
    EXPECT_EQ(parray[0][0].amp, -26.0f);  // the line after the failure never ran
}

}  // namespace
