// The popup menu's dispatch and the commands of the title entry, View, Select and Edit menus, driven with the
// console bound to strings.
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "live/live_state.h"
#include "core/sysinfo.h"
#include "input/key_table.h"
#include "edit_fixture.h"
#include "input/menu.h"
#include "input/menu_state.h"
#include "input/menu_tree.h"
#include "view/view_state.h"

namespace {

// Runs menu commands by code through run_menu_command and checks what comes back: the return
// value, which says whether the display needs a redraw, the console text, and the global table,
// selection and view variables that the commands change. Answers to a command's questions are
// queued with type() before the command runs, and printed() hands over the text since its last
// call, so an exact comparison depends on earlier output having been taken. Menu loads a small
// table in the 3-D view; the fixtures built on it add a temporary directory, selection mode, or
// both with a clean audio state.
struct Menu : TableTest {
    void SetUp() override {
        TableTest::SetUp();
        // The view state is reset before the menu tree because the tree's entries depend on the
        // view at the moment it is built: in a flat view it gets a fourth View entry.
        reset_view_state();
        reset_menu_state();
        reset_menu_tree();
        // Six breakpoints each, 0.1 s apart: partials 0 and 1 both cover 0 to 0.5 s at 300 and 400
        // Hz, and partial 2 covers 1 to 1.5 s at 500 Hz. Later tests count on this layout, for
        // instance on partial 2 starting after partial 0 has ended, which makes the two joinable.
        load({steady(6, 0, 0.1f, 300), steady(6, 0, 0.1f, 400), steady(6, 1, 0.1f, 500)});
    }
};

// A modifier is announced when it is held alone. Combinations such as 3 (1 + 2) and 5 (1 + 4)
// print no notice at all, not one line per modifier. Code 999 belongs to no command, so it falls
// through to the default line and asks for no redraw.
TEST_F(Menu, ModifierNoticesAndUnknownCodes) {
    struct Case {
        int mods;
        const char* printed;
    } cases[] = {{0, "default\n"}, {1, "SHIFT\ndefault\n"}, {2, "CTRL\ndefault\n"}, {4, "ALT\ndefault\n"},
                 {5, "default\n"}, {3, "default\n"}};
    for (const Case& c : cases) {
        EXPECT_FALSE(run_menu_command(999, c.mods));
        EXPECT_EQ(printed(), c.printed) << c.mods;
    }
}

TEST_F(Menu, TitleEntryPrintsVersionAndProcessorBetweenDashes) {
    // Fixed processor data keeps the expected text independent of the machine that runs the test:
    // 4 becomes "4-phys." and 8 becomes "8-log.".
    gCpuInfo = CpuInfo{"Test CPU", 4, 8};
    run_menu_command(kMenuTitle, 0);
    std::string dashes(45, '-');
    EXPECT_EQ(printed(), dashes + "\nLumentrove 0.89b5 on 4-phys. 8-log.CPU Test CPU\n" + dashes + "\n");
}

TEST_F(Menu, EditCommandsRefuseOutsideSelectionMode) {
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {kMenuSplit, "Edit:  Split\t Invalid Selection Mode for: Split: choose View > Flat or View > Breakpoints "
                     "first\n"},
        {kMenuJoin, "Edit:  Join\t \t Invalid Selection Mode for: Join: choose View > Flat or View > Breakpoints "
                    "first\n"},
        {kMenuRemove, "Edit:  Remove\t Invalid Selection Mode for: Remove: choose View > Flat or View > Breakpoints "
                      "first\n"},
        {kMenuExtend, "\x1b[31mLumentrove> \x1b[0mEdit:  Extend...\t Invalid Selection Mode for: Extend: choose View "
                      "> Flat or View > Breakpoints first\n"},
        {kMenuMerge, "Edit:  Merge\t Invalid Selection Mode for: Merge: choose View > Flat or View > Breakpoints "
                     "first\n"},
    };
    for (const Case& c : cases) {
        // Breakpoints 1 and 2 of partial 0 are neighbours, a pair that Split accepts in selection
        // mode. With valid picks in place, the refusal must come from the view mode.
        click_pick(0, 1);
        click_pick(0, 2);
        EXPECT_FALSE(run_menu_command(c.code, 0));
        EXPECT_EQ(printed(), c.text) << c.code;
        EXPECT_EQ(partials, 3);
        EXPECT_STREQ(check_table(), "");
    }
}

// Two picks are remembered, and they survive a refused command. After 0:1 and 0:3 have been
// refused, picking 0:2 pushes out the older 0:1 and leaves the neighbours 0:2 and 0:3, which Split
// accepts without a fresh start.
TEST_F(Menu, PairAndTargetRules) {
    editing();
    click_pick(0, 1);
    click_pick(0, 3);  // two apart
    EXPECT_FALSE(run_menu_command(kMenuSplit, 0));
    EXPECT_EQ(printed(), "Edit:  Split\t Unacceptable Selection for: Split: pick two neighbouring breakpoints of one "
                         "partial\n");
    // Remove takes either selected partials or a single pick, so two picks with no selection give
    // it no clear target.
    EXPECT_FALSE(run_menu_command(kMenuRemove, 0));  // two found, nothing selected
    EXPECT_EQ(printed(), "Edit:  Remove\t Unacceptable Selection for: Remove: select partials, or pick one "
                         "breakpoint\n");
    click_pick(0, 2);  // registers now 0:2 and 0:3, adjacent
    EXPECT_TRUE(run_menu_command(kMenuSplit, 0));
    EXPECT_EQ(partials, 4);
    EXPECT_STREQ(check_table(), "");
}

TEST_F(Menu, JoinNeedsTheEarlierEndAndALaterStart) {
    editing();
    click_pick(0, 5);  // last breakpoint of partial 0, ends at 0.5 s
    click_pick(2, 0);  // first of partial 2, starts at 1 s
    EXPECT_TRUE(run_menu_command(kMenuJoin, 0));
    EXPECT_EQ(partials, 2);
    // Takes the output of the successful join, so that the exact comparison below sees the refusal
    // alone.
    printed();
    click_pick(0, 5);
    click_pick(0, 0);  // not a join pair
    EXPECT_FALSE(run_menu_command(kMenuJoin, 0));
    EXPECT_EQ(printed(), "Edit:  Join\t \t INVALID SELECTION: Join needs two picks, the last breakpoint of one "
                         "partial and the first of a partial that starts after it\n");
}

// This refusal has a side effect: Extend drops both the selection and the picks when it finds two
// picks. foundSubscriptions holds two partial and breakpoint pairs in its first four slots and the
// number of picks in slot 4, so 0 there means no pick is left.
TEST_F(Menu, ExtendWithTwoPicksClearsTheSelection) {
    editing();
    parray[1][2].selected = 1;
    peval[1].selected = 1;
    selected = 1;
    click_pick(0, 1);
    click_pick(1, 2);
    type("\n");
    EXPECT_FALSE(run_menu_command(kMenuExtend, 0));
    EXPECT_NE(printed().find("numfound = 2\nInvalid selection: Extend needs one picked breakpoint, not "
                             "2\n"), std::string::npos);
    EXPECT_EQ(parray[1][2].selected, 0);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(foundSubscriptions[4], 0);
}

TEST_F(Menu, ExtendReadsTheCountAndCancels) {
    editing();
    click_pick(0, 5);
    type("-c\n");
    EXPECT_FALSE(run_menu_command(kMenuExtend, 0));
    EXPECT_NE(printed().find("Enter additionl points:\n             Command cancelled\n"), std::string::npos);
    EXPECT_EQ(npoints[0], 6);
    // No new click is needed here, because cancelling keeps the pick on the last breakpoint. The
    // partial then grows from 6 to 6 + 4 = 10 breakpoints.
    type("4\n");
    EXPECT_TRUE(run_menu_command(kMenuExtend, 0));
    EXPECT_EQ(npoints[partials - 1], 10);  // the extended partial moves to the end
}

TEST_F(Menu, MergeNeedsASelection) {
    editing();
    EXPECT_FALSE(run_menu_command(kMenuMerge, 0));
    EXPECT_EQ(printed(), "Edit:  Merge\t Lumentrove> nothing selected: Merge needs two selected partials that "
                         "overlap in time\n");
}

// Selection mode is judged by the view, not by whether anything can be selected. The 3-D view is
// refused and leaves sweepSelect at 0, while the flat contour view is accepted and asks for a
// redraw although no breakpoint gets selected.
TEST_F(Menu, SelectAllNeedsSelectionModeAndSetsSweepSelect) {
    EXPECT_FALSE(run_menu_command(kMenuSelectAll, 0));
    EXPECT_EQ(printed(), "Select: All\t Switch to Editing Mode: choose View > Flat or View > Breakpoints\n");
    EXPECT_EQ(sweepSelect, 0);
    flat = 1;  // contours: selects nothing, but the sweep flag is set
    EXPECT_TRUE(run_menu_command(kMenuSelectAll, 0));
    EXPECT_EQ(printed(), "Select: All\t Select All\n");
    EXPECT_EQ(sweepSelect, 1);
    EXPECT_EQ(parray[0][0].selected, 0);
}

// Flat is a toggle that must undo itself. Going flat turns the angles 30, -45, 0 into 0 for rot[0]
// and 30 for rot[2], and coming back gives 30, -45, 0 again. The fourth View entry exists in the
// flat view and has to vanish on the way back, even when breakpoints were switched on in between.
TEST_F(Menu, FlatTwiceRestoresTheAnglesWithOnePointsEntry) {
    rot[0] = 30;
    rot[1] = -45;
    ASSERT_EQ(view_menu_labels(), (std::vector<std::string>{"Axes", "Flat", "Log Freq"}));
    run_menu_command(kMenuFlat, 0);
    EXPECT_EQ(printed(), "View: Flat\n");
    EXPECT_EQ(view_menu_labels(), (std::vector<std::string>{"Axes", "3-D", "Log Freq", "Breakpoints"}));
    EXPECT_EQ(rot[0], 0);
    EXPECT_EQ(rot[2], 30);
    run_menu_command(kMenuBreakpoints, 0);
    EXPECT_EQ(bps, 1);
    // The labels name what the entry will switch to, not what is showing: with breakpoints on, the
    // entry offers Contours, just as the Flat entry reads 3-D while the view is flat.
    EXPECT_EQ(view_menu_labels().back(), "Contours");
    run_menu_command(kMenuFlat, 0);
    EXPECT_EQ(view_menu_labels(), (std::vector<std::string>{"Axes", "Flat", "Log Freq"}));
    EXPECT_EQ(rot[0], 30);
    EXPECT_EQ(rot[1], -45);
    EXPECT_EQ(rot[2], 0);
}

// Here the fourth entry comes from building the tree, not from the toggle. The first Flat must
// remove that entry and the second add it back, giving 4 labels; a toggle that knew only its own
// entries would end with 5.
TEST_F(Menu, StartedFlatKeepsASingleEntryFour) {
    flat = 1;
    clo = 1;
    reset_menu_tree();  // built flat: entry 4 exists
    run_menu_command(kMenuFlat, 0);
    run_menu_command(kMenuFlat, 0);
    EXPECT_EQ(view_menu_labels().size(), 4u);
    EXPECT_EQ(clo, 0);
}

TEST_F(Menu, LogFrequencyRelabels) {
    run_menu_command(kMenuLogFreq, 0);
    EXPECT_EQ(printed(), "1\tView: Log Frequency\n");
    EXPECT_EQ(view_menu_labels()[2], "Lin Freq");
}

}  // namespace

namespace {

struct MenuExport : Menu {
    std::string dir;
    void SetUp() override {
        Menu::SetUp();
        // mkdtemp writes the generated name over the X characters, so it needs a writable array
        // and not a string literal.
        char tmpl[] = "/tmp/lumentrove-menu-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override {
        // The removal is recursive, so files exported by a test go with the directory. It comes
        // before the base TearDown, in the reverse order of SetUp.
        std::filesystem::remove_all(dir);
        Menu::TearDown();
    }
};

// The two exports treat the typed name and the display differently. The partials export adds ".pt"
// to a bare name, puts the full path in the window title and asks for no redraw, while the SPEAR
// export is given its extension here and does ask for one.
TEST_F(MenuExport, AllPartialsWriteAFileAndNameTheWindow) {
    type(dir + "/take\n");
    EXPECT_FALSE(run_menu_command(kMenuExportPartialsAll, 0));  // no redraw
    EXPECT_TRUE(std::filesystem::exists(dir + "/take.pt"));
    EXPECT_EQ(title, "Lumentrove: " + dir + "/take.pt");
    type(dir + "/take.txt\n");
    EXPECT_TRUE(run_menu_command(kMenuSpearAll, 0));
    std::ifstream file(dir + "/take.txt");
    std::string first;
    file >> first;
    EXPECT_EQ(first, "par-text-partials-format");
    EXPECT_NE(printed().find("Export: SPEAR -all partials\t "), std::string::npos);
}

// No file name is queued, because the check for a selection has to come before any question. The
// output directory must still be empty afterwards.
TEST_F(MenuExport, SelectedExportsNeedASelection) {
    EXPECT_FALSE(run_menu_command(kMenuExportPartialsSelected, 0));
    EXPECT_NE(printed().find("Export: Partials: Selected... Export Selected\nError: nothing selected: Export "
                             "Selected needs selected breakpoints\n"),
              std::string::npos);
    EXPECT_FALSE(run_menu_command(kMenuCmixSelected, 0));
    EXPECT_NE(printed().find("Export: Cmix -selected partials\t nothing selected: the score needs selected "
                             "breakpoints\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

}  // namespace

namespace {

struct MenuProcess : Menu {
    void SetUp() override {
        Menu::SetUp();
        editing();
    }
    // A selection is recorded at three levels that must agree: a flag on each breakpoint, one on
    // the partial, and the global selected. Nothing is cleared first, so calls for several
    // partials add up.
    void select_partial(int p) {
        for (auto& b : parray[p]) b.selected = 1;
        peval[p].selected = 1;
        selected = 1;
    }
};

// Two checks run in order for the first six commands: the view mode, then the selection. With
// nothing selected those six print the prompt before the message and return true, while the last
// three print the bare message and return false. A null mode_refusal leaves the mode check out for
// those three.
TEST_F(MenuProcess, RefusalsNameTheCommandAndRedrawOnlyForAnEmptySelection) {
    struct Case {
        int code;
        const char* mode_refusal;  // outside selection mode
        bool empty_redraws;        // with nothing selected
    } cases[] = {
        {kMenuFadeIn, "Invalid Selection Mode for: Fade In: choose View > Flat or View > Breakpoints first\n", true},
        {kMenuFadeOut, "Invalid Selection Mode for: Fade Out: choose View > Flat or View > Breakpoints first\n", true},
        {kMenuGain, "Invalid Selection Mode for: Gain Shift: choose View > Flat or View > Breakpoints first\n", true},
        {kMenuPitch, "Invalid Selection Mode for: Pitch Shift: choose View > Flat or View > Breakpoints first\n", true},
        {kMenuTime, "Invalid Selection Mode for: Time Shift: choose View > Flat or View > Breakpoints first\n", true},
        {kMenuScale, "Invalid Selection Mode for: Scale: choose View > Flat or View > Breakpoints first\n", true},
        {kMenuReplicate, nullptr, false},
        {kMenuHarmonics, nullptr, false},
        {kMenuArbitrary, nullptr, false},
    };
    for (const Case& c : cases) {
        // Back to the 3-D view for this case, since the previous pass ended in selection mode.
        flat = bps = 0;
        if (c.mode_refusal) {
            EXPECT_FALSE(run_menu_command(c.code, 0));
            EXPECT_NE(printed().find(c.mode_refusal), std::string::npos) << c.code;
        }
        editing();
        EXPECT_EQ(run_menu_command(c.code, 0), c.empty_redraws) << c.code;
        std::string text = printed();
        EXPECT_NE(text.find(c.empty_redraws ? "Lumentrove> nothing selected: " : "nothing selected: "),
                  std::string::npos)
            << c.code << text;
    }
    EXPECT_STREQ(check_table(), "");
}

// The gain is added in dB to the selected partial alone: -20 + -6 = -26, while partial 0 keeps
// -20. The global minimum has to follow the new lowest value, and a cancelled command leaves the
// amplitudes as they were.
TEST_F(MenuProcess, GainAndCancel) {
    select_partial(1);
    type("-c\n");
    EXPECT_FALSE(run_menu_command(kMenuGain, 0));
    EXPECT_NE(printed().find("Enter gain shift (dB):\n             Command cancelled\n"), std::string::npos);
    EXPECT_FLOAT_EQ(parray[1][0].amp, -20);
    type("-6\n");
    EXPECT_TRUE(run_menu_command(kMenuGain, 0));
    EXPECT_FLOAT_EQ(parray[1][0].amp, -26);
    EXPECT_FLOAT_EQ(parray[0][0].amp, -20);
    EXPECT_FLOAT_EQ(minamp, -26);
}

// The steps build on each other. The plain factor 2 takes 300 Hz to 600 Hz, now the highest
// frequency in the table. The cancelled run changes nothing, so the glide starts from 600 Hz and
// its factor grows from 1 at the first breakpoint to 2 at the last, which ends at 1200 Hz.
TEST_F(MenuProcess, PitchPlainVaryingAndCancelled) {
    select_partial(0);
    type("2\n");
    EXPECT_TRUE(run_menu_command(kMenuPitch, 0));
    EXPECT_FLOAT_EQ(parray[0][3].freq, 600);
    EXPECT_FLOAT_EQ(maxfreq, 600);
    type("v -c\n");
    EXPECT_FALSE(run_menu_command(kMenuPitch, 0));
    EXPECT_NE(printed().find("-c\nCommand cancelled\n"), std::string::npos);
    type("v 2\n");
    EXPECT_TRUE(run_menu_command(kMenuPitch, 0));
    EXPECT_FLOAT_EQ(parray[0][0].freq, 600);   // a glide: the first point keeps its pitch
    EXPECT_FLOAT_EQ(parray[0][5].freq, 1200);  // and the last reaches the factor
}

TEST_F(MenuProcess, MirrorZeroCancelsNegativeMirrorsPitch) {
    for (auto& b : parray[2]) b.freq = 100;
    // The frequencies above were written straight into the table, so the values derived from them
    // must be brought up to date before a command relies on them.
    recompute_all_pitch();
    select_partial(1);  // 400 Hz, in a range of 100 to 400 Hz
    type("0\n");
    EXPECT_FALSE(run_menu_command(kMenuMirror, 0));
    EXPECT_NE(printed().find(" 0 ->cancel\n             Command cancelled\n"), std::string::npos);
    type("-200\n");
    // The result fits a mirror by ratio about 200 Hz: 200 * 200 / 400 = 100. A mirror by
    // difference would take 400 Hz to 0.
    EXPECT_TRUE(run_menu_command(kMenuMirror, 0));
    EXPECT_NEAR(parray[1][0].freq, 100, 0.01);
    flat = bps = 0;
    EXPECT_FALSE(run_menu_command(kMenuMirror, 0));
    EXPECT_NE(printed().find("Invalid Selection Mode for: Mirror: choose View > Flat or View > Breakpoints "
                             "first\n"), std::string::npos);
}

TEST_F(MenuProcess, RetroWithAnotherWordChangesNothingButRefreshes) {
    select_partial(0);
    // One amplitude that differs from the others serves as a marker: where -50 turns up afterwards
    // shows whether the order was reversed.
    parray[0][2].amp = -50;
    type("x\n");
    EXPECT_TRUE(run_menu_command(kMenuRetro, 0));
    EXPECT_FLOAT_EQ(parray[0][2].amp, -50);
    EXPECT_NE(printed().find("Retro: [@|*]\n\t@ = internal  retrogression\n\t* = selected group reversal\n\t"),
              std::string::npos);
    type("@\n");
    EXPECT_TRUE(run_menu_command(kMenuRetro, 0));
    EXPECT_FLOAT_EQ(parray[0][3].amp, -50);  // six points: index 2 mirrors to 3
}

// An empty queue makes a command's first question meet the end of the input. Each dialogue must
// then give up without a redraw and without changing the table, rather than go on with a missing
// answer.
TEST_F(MenuProcess, DialoguesEndCleanlyAtTheEndOfInput) {
    select_partial(0);
    for (int code : {kMenuGain, kMenuPitch, kMenuTime, kMenuScale, kMenuMirror, kMenuRetro, kMenuEnvelope,
                     kMenuReplicate, kMenuHarmonics, kMenuArbitrary, kMenuExtend}) {
        type("");
        EXPECT_FALSE(run_menu_command(code, 0)) << code;
    }
    type("3 a\n");  // harmonics: the input ends after two of the four words
    EXPECT_FALSE(run_menu_command(kMenuHarmonics, 0));
    EXPECT_EQ(partials, 3);
    // Values unlike their neighbours, so that a scale applied with the one or two arguments it has
    // received would show. Scale must collect all its arguments before it touches a breakpoint.
    parray[0][1].freq = 330;
    parray[0][2].amp = -40;
    for (const char* partial_answer : {"1\n", "1 2\n"}) {  // scale: the input ends before the compander
        type(partial_answer);
        EXPECT_FALSE(run_menu_command(kMenuScale, 0)) << partial_answer;
        EXPECT_FLOAT_EQ(parray[0][1].freq, 330) << partial_answer;
        EXPECT_FLOAT_EQ(parray[0][2].amp, -40) << partial_answer;
    }
    EXPECT_STREQ(check_table(), "");
}

TEST_F(MenuProcess, LongWordsAreCutAndOneLetterFieldsTakeTheFirst) {
    select_partial(0);
    type(std::string(400, '7') + "\n");
    EXPECT_TRUE(run_menu_command(kMenuGain, 0));  // an absurd gain, but read safely
    printed();
    // Fields of one letter look at the first character, so "aaaa" counts as a and "rrrr" as r.
    // Three harmonics of one source bring the table from 3 to 6 partials.
    type("3 aaaa 1 rrrr\n");
    EXPECT_TRUE(run_menu_command(kMenuHarmonics, 0));
    EXPECT_EQ(partials, 6);  // three harmonics of the one selected run
}

// Whole-number fields take a number of any size safely: beyond the int range it is the nearest end of it.
TEST_F(MenuProcess, CountsBeyondTheIntRangeAreRefusedByTheOperation) {
    select_partial(0);
    const struct {
        int code;
        const char* answer;
        const char* refusal;
    } cases[] = {
        {kMenuHarmonics, "1e12 a 1 r\n", "Maximum of 511 new harmonics exceeded!\n"},
        {kMenuHarmonics, "-1e12 a 1 r\n", "The number of harmonics must be at least 1\n"},
        {kMenuHarmonics, "3 a 1e12 r\n", "Order and number of harmonics together may not exceed 1024\n"},
        {kMenuHarmonics, "3 a nan r\n", "\"nan\" is not a whole number: type one (or -c to cancel)\n"},
        {kMenuExtend, "1e12\n", "At most 100000 new points can be added at once\n"},
        {kMenuExtend, "-1e12\n", "The number of new points must be at least 1\n"},
    };
    // Harmonics works on the selection and Extend on the pick, so setting both lets one table of
    // cases serve the two commands.
    click_pick(0, 5);
    for (const auto& c : cases) {
        // The queue holds a single line, so the question asked again after the refusal meets the
        // end of the input and the command ends with the table unchanged.
        type(c.answer);
        run_menu_command(c.code, 0);
        std::string text = printed();
        EXPECT_NE(text.find(c.refusal), std::string::npos) << c.answer << text;
        EXPECT_EQ(partials, 3) << c.answer;
        EXPECT_EQ(npoints[0], 6) << c.answer;
    }
}

TEST_F(MenuProcess, HarmonicsAsksOnALineOfItsOwn) {
    select_partial(0);
    type("1 a 1 c\n");
    EXPECT_TRUE(run_menu_command(kMenuHarmonics, 0));
    // One search string spans the question and the first summary, so it also proves that nothing
    // is printed between them and that the summary starts on a new line.
    EXPECT_NE(printed().find("Generate artificial harmonics...\t Enter: <number>, <type>, <order>, <amp.decay>\n"
                             "       <type>: a = all, e = even, o = odd, p = prime harmonics\n"
                             "1 source candidates\n"),
              std::string::npos);
}

TEST_F(MenuProcess, ArbitrarySkipsEmptyLinesAndEchoes) {
    select_partial(0);
    // Blank lines do not count as an answer here. Each ratio makes one new partial, so 3/2 and 2
    // take the table from 3 to 5.
    type("\n\n3/2 2\n");
    EXPECT_TRUE(run_menu_command(kMenuArbitrary, 0));
    std::string text = printed();
    EXPECT_NE(text.find("\t3/2 2\n"), std::string::npos) << text;
    EXPECT_EQ(partials, 5);
    type("-c\n");
    EXPECT_FALSE(run_menu_command(kMenuArbitrary, 0));
    EXPECT_NE(printed().find("Command cancelled\n"), std::string::npos);
}

TEST_F(MenuProcess, PickNeedsSelectionModeAndRedraws) {
    flat = bps = 0;
    EXPECT_FALSE(run_menu_command(kMenuPick, 0));
    EXPECT_EQ(printed(), "Switch to Editing Mode: choose View > Flat or View > Breakpoints\n");
    editing();
    type("odd\n");
    EXPECT_TRUE(run_menu_command(kMenuPick, 0));
    // "odd" counts partials from one: index 2 is the third and is selected, index 1 is the second
    // and is not.
    EXPECT_EQ(parray[2][0].selected, 1);
    EXPECT_EQ(parray[1][0].selected, 0);
}

}  // namespace

namespace {

struct MenuSound : MenuExport {
    void SetUp() override {
        MenuExport::SetUp();
        reset_audio_state();
        editing();
    }
};

// Both commands ask how the selection was made, not whether there is one. The flags are set by
// hand here, which leaves out the mark of a sweep, so both must refuse.
TEST_F(MenuSound, SelectedRendersNeedASweepSelection) {
    for (auto& b : parray[0]) b.selected = 1;
    selected = 1;  // selected by other means than a sweep
    EXPECT_FALSE(run_menu_command(kMenuSynthSelected, 0));
    EXPECT_EQ(printed(), "Invalid Selection Mode for: Synth: it needs a sweep selection (a drag over breakpoints, or "
                         "Select All)\n");
    EXPECT_FALSE(run_menu_command(kMenuPlaySelected, 0));
    EXPECT_EQ(printed(), "Invalid Selection Mode for: Play Selected: it needs a sweep selection (a drag over "
                         "breakpoints, or Select All)\n");
}

TEST_F(MenuSound, SynthAllWritesTheNamedAiffAndTheModifiersChooseTheDebugRenderer) {
    struct Case {
        int mods;
        const char* name;
        const char* header;
        bool float_file_kept;
    } cases[] = {
        {0, "plain", "Synthesize AIFF audio file from all partials: ", false},
        {kShiftMod, "shift", "Synthesize AIFF file all parts. debug w. fp file: ", true},
        {kCtrlMod, "ctrl", "Synthesize AIFF file all parts. debug mode: ", true},
    };
    for (const Case& c : cases) {
        type(dir + "/" + c.name + "\n");
        EXPECT_FALSE(run_menu_command(kMenuSynthAll, c.mods));  // no redraw
        std::string text = printed();
        EXPECT_NE(text.find(std::string("Synth: All... ") + c.header + "Enter the audio file name (no extension): "),
                  std::string::npos)
            << text;
        EXPECT_TRUE(std::filesystem::exists(dir + "/" + c.name + ".AIFF")) << c.name;
        // Compared in both directions: the plain run must leave no .fp file behind, and both
        // modifier runs must keep theirs, although the Ctrl header does not mention it.
        EXPECT_EQ(std::filesystem::exists(dir + "/" + c.name + ".fp"), c.float_file_kept) << c.name;
    }
}

// An empty line is an answer at this question, unlike in the arbitrary harmonics dialogue: it
// stands for the name in afname, to which ".AIFF" is added.
TEST_F(MenuSound, AnEmptyNameTakesTheAnalysisNameAndDashCCancels) {
    afname = dir + "/analysis";
    type("\n");
    run_menu_command(kMenuSynthAll, 0);
    EXPECT_TRUE(std::filesystem::exists(dir + "/analysis.AIFF"));
    type("-c\n");
    run_menu_command(kMenuSynthAll, 0);
    EXPECT_NE(printed().find("Command cancelled\n"), std::string::npos);
}

}  // namespace

namespace {

// With the zone generator already playing, the command stops after its heading. It still returns
// true, and it must leave selecting at 1.
TEST_F(MenuSound, ZoneWhileTheZoneGeneratorPlaysDoesNothingMore) {
    zgen.playing = 1;
    selecting = 1;
    EXPECT_TRUE(run_menu_command(kMenuPlayZone, 0));
    EXPECT_EQ(printed(), "Play zone: ");
    EXPECT_EQ(selecting, 1);
    // zgen is global and outlives this test, so the flag is put back. The checks above are EXPECT,
    // not ASSERT, so a failed one does not skip this line.
    zgen.playing = 0;
}

}  // namespace

namespace {

// A command refused: its line on the console says what the command needs, the console remembers it as the
// refusal, and the table and the selection stay as they were.
TEST_F(MenuProcess, RefusalsSayWhatTheCommandNeeds) {
    const std::string merge_needs = "Merge needs two selected partials that overlap in time";
    // state prepares the table for one case and receives the fixture because select_partial is its
    // member. Merge has four cases since its message depends on what it finds: nothing, picks
    // without a selection, one partial, or too many.
    struct Case {
        const char* name;
        std::function<void(MenuProcess&)> state;
        int code;
        std::string line;
    } cases[] = {
        {"merge on two picks", [](MenuProcess&) { click_pick(0, 1), click_pick(1, 2); }, kMenuMerge,
         "Lumentrove> nothing selected: " + merge_needs +
             "; picked breakpoints are not selected (drag over the two partials)"},
        {"merge on nothing", [](MenuProcess&) {}, kMenuMerge, "Lumentrove> nothing selected: " + merge_needs},
        {"merge on one partial", [](MenuProcess& t) { t.select_partial(2); }, kMenuMerge,
         "Insufficient selection: " + merge_needs},
        {"merge on three partials", [](MenuProcess& t) { t.select_partial(0), t.select_partial(1), t.select_partial(2); },
         kMenuMerge, "Invalid selection: " + merge_needs + ", not three or more"},
        {"extend with no pick", [](MenuProcess&) {}, kMenuExtend, "Invalid selection: Extend needs one picked "
                                                                  "breakpoint"},
        {"join with one pick", [](MenuProcess&) { click_pick(0, 5); }, kMenuJoin,
         "INVALID SELECTION: Join needs two picks, the last breakpoint of one partial and the first of a partial that "
         "starts after it"},
        {"split with no pick", [](MenuProcess&) {}, kMenuSplit,
         "Unacceptable Selection for: Split: pick two neighbouring breakpoints of one partial"},
        {"remove with two picks", [](MenuProcess&) { click_pick(0, 1), click_pick(1, 2); }, kMenuRemove,
         "Unacceptable Selection for: Remove: select partials, or pick one breakpoint"},
        {"remove in the 3-D view", [](MenuProcess&) { flat = bps = 0; }, kMenuRemove,
         "Invalid Selection Mode for: Remove: choose View > Flat or View > Breakpoints first"},
        {"pick in the 3-D view", [](MenuProcess&) { flat = bps = 0; }, kMenuPick,
         "Switch to Editing Mode: choose View > Flat or View > Breakpoints"},
        {"gain on nothing", [](MenuProcess&) {}, kMenuGain,
         "Lumentrove> nothing selected: Gain Shift needs selected breakpoints"},
        {"harmonics on nothing", [](MenuProcess&) {}, kMenuHarmonics,
         "nothing selected: it needs selected runs of three or more breakpoints"},
        {"selected export on nothing", [](MenuProcess&) {}, kMenuExportPartialsSelected,
         "Error: nothing selected: Export Selected needs selected breakpoints"},
        {"synth without a sweep", [](MenuProcess& t) { t.select_partial(0); }, kMenuSynthSelected,
         "Invalid Selection Mode for: Synth: it needs a sweep selection (a drag over breakpoints, or Select All)"},
    };
    for (const Case& c : cases) {
        // SetUp is called by hand so that each case starts from a fresh table, without the picks,
        // selection and view of the one before.
        SetUp();
        c.state(*this);
        // Taken after the case has set up its selection, so the comparison at the end shows what
        // the command itself did to it.
        const std::string flags_before = flags(0) + flags(1) + flags(2);
        con.begin_command();
        type("");
        run_menu_command(c.code, 0);
        const std::string text = printed();
        EXPECT_NE(text.find(c.line + "\n"), std::string::npos) << c.name << "\n" << text;
        // The remembered refusal is the whole console line, including a prompt printed in front of
        // it, but without the newline.
        EXPECT_EQ(con.refusal(), c.line) << c.name;
        EXPECT_EQ(partials, 3) << c.name;
        EXPECT_EQ(flags(0) + flags(1) + flags(2), flags_before) << c.name;
    }
}

// A faulty answer is refused as soon as it is given, with the reason and the question again; the words typed
// after it on its line are dropped, and the answer that follows is taken (or "-c" cancels).
TEST_F(MenuProcess, EachAnswerIsCheckedAsItIsGivenAndAskedAgain) {
    // The second typed line resumes at the field that failed, not at the start. After "3 a 1 z"
    // the words 3, a and 1 stand and "c" completes them, giving 3 + 3 = 6 partials. After "3 x 1
    // c" the words 1 and c are gone and have to be typed again with the corrected type.
    struct Case {
        const char* name;
        int code;
        const char* typed;
        const char* said;   // the reason and the question asked again
        int partials_after;
    } cases[] = {
        {"harmonics decay", kMenuHarmonics, "3 a 1 z\nc\n",
         "Invalid argument for f_decay (c, l, r, q, e, b)\nEnter: <amp.decay> (c, l, r, q, e or b)\n", 6},
        {"harmonics type, rest of the line dropped", kMenuHarmonics, "3 x 1 c\na 1 c\n",
         "Unknown harmonics type 'x': use a, e, o or p\n"
         "Enter: <type> (a = all, e = even, o = odd, p = prime harmonics)\n", 6},
        {"harmonics number, then cancelled", kMenuHarmonics, "600 a 1 c\n-c\n",
         "Maximum of 511 new harmonics exceeded!\nEnter: <number> (1 to 511)\nCommand cancelled\n", 3},
        {"harmonics order for the type", kMenuHarmonics, "3 e 3 c\n2 c\n",
         "Source partial's order isn't an even number\nEnter: <order>\n", 6},
        {"harmonics number that is no number", kMenuHarmonics, "three a 1 c\n2 a 1 c\n",
         "\"three\" is not a whole number: type one (or -c to cancel)\nEnter: <number> (1 to 511)\n", 5},
        {"gain", kMenuGain, "loud\n-6\n",
         "\"loud\" is not a number: type one (or -c to cancel)\nLumentrove > Enter gain shift (dB):\n", 3},
        {"time shift", kMenuTime, "1s\n-c\n",
         "\"1s\" is not a number: type one (or -c to cancel)\nLumentrove > Enter time shift value:\n", 3},
        {"scale stretch", kMenuScale, "0.05 1 0\n-c\n", "Time-stretch must be > 0.1\nArguments: time-stretch\n", 3},
        {"extend count", kMenuExtend, "0\n2\n",
         "The number of new points must be at least 1\nLumentrove > Enter additionl points:\n", 3},
    };
    for (const Case& c : cases) {
        SetUp();
        select_partial(0);
        // Extend works from a single picked breakpoint, so the selection made for the other
        // commands is exchanged for a pick on the end of partial 0.
        if (c.code == kMenuExtend) {
            deselect_all();
            click_pick(0, 5);
        }
        type(c.typed);
        run_menu_command(c.code, 0);
        const std::string text = printed();
        EXPECT_NE(text.find(c.said), std::string::npos) << c.name << "\n" << text;
        // The reason comes when the answer is given, before the command does anything.
        const std::size_t work_at = text.find("source candidates");
        // Commands other than harmonics never print this summary, and a cancelled run stops before
        // it, so the order is checked only where the text is present.
        if (work_at != std::string::npos) {
            EXPECT_LT(text.find(c.said), work_at) << c.name;
        }
        EXPECT_EQ(partials, c.partials_after) << c.name;
        EXPECT_STREQ(check_table(), "") << c.name;
    }
    // The gain answered again was applied once, and the extend answered again added its two points.
    SetUp();
    select_partial(0);
    type("loud\n-6\n");
    EXPECT_TRUE(run_menu_command(kMenuGain, 0));
    // -20 - 6 = -26; a gain applied on both answers would not give this value.
    EXPECT_FLOAT_EQ(parray[0][0].amp, -26);
    deselect_all();
    click_pick(1, 5);
    type("0\n2\n");
    EXPECT_TRUE(run_menu_command(kMenuExtend, 0));
    // An extended partial moves to the end of the table, so the last slot holds the 6 + 2 = 8
    // breakpoints.
    EXPECT_EQ(parray[static_cast<std::size_t>(partials - 1)].size(), 8u);
}

// Harmonics over a whole table prints its summaries, not a line per partial: twice "511 a 1 c" on two
// partials makes half a million partials, and the console stays small unless debug printing asks for more.
TEST_F(MenuProcess, HarmonicsOverAWholeTablePrintsSummariesOnly) {
    reset_table();
    load({steady(4, 0, 0.1f, 100), steady(4, 0, 0.1f, 150)});
    select_partial(0);
    select_partial(1);
    for (int run = 0; run < 2; ++run) {
        type("511 a 1 c\n");
        EXPECT_TRUE(run_menu_command(kMenuHarmonics, 0)) << run;
    }
    // The second run takes the partials made by the first as its sources, not the original two.
    // The first makes 2 * 511 = 1022 and brings the table to 1024; the second makes 1022 * 511 =
    // 522242, for a total of 523266.
    EXPECT_EQ(partials, 2 + 2 * 511 + 2 * 511 * 511);
    const std::string text = printed();
    // The limit covers both runs, since nothing has been taken from the console between them. A
    // line per partial would pass it many times over.
    EXPECT_LT(text.size(), 100000u);
    EXPECT_NE(text.find("OLD: 1024\tGENERATED: 522242\tNEW: 523266\n"), std::string::npos) << text;
}

}  // namespace

namespace {

// The lines a command prints once per partial, breakpoint or candidate come only with debug printing (d); the
// summaries come either way.
TEST_F(MenuProcess, PerItemLinesOnlyWithDebugPrinting) {
    struct Case {
        const char* name;
        int code;
        const char* typed;
        std::vector<const char*> per_item, summaries;
    } cases[] = {
        {"harmonics", kMenuHarmonics, "2 a 1 c\n", {"npoints[", "Candidate [", "AFAC", "m = 3\n"},
         {"1 source candidates\n", "OLD: 3\tGENERATED: 2\tNEW: 5\n"}},
        {"arbitrary", kMenuArbitrary, "2 3 e\n", {"npoints[", "Candidate [", "AFAC"},
         {"New partials per candidate: 2\n", "OLD: 3\tGENERATED: 2\tNEW: 5\n"}},
        {"replicate", kMenuReplicate, "-1\n", {"Candidate ["}, {"1 source candidates\n"}},
        {"extend", kMenuExtend, "2\n", {"--temp--> "}, {"Appending 2 new points to partial #0\n"}},
    };
    for (const Case& c : cases)
        for (int debug : {0, 1}) {
            // A fresh table for each setting of dbp, because the first pass has already added or
            // extended partials and the expected totals, such as "OLD: 3", start from three.
            SetUp();
            dbp = debug;
            select_partial(0);
            if (c.code == kMenuExtend) {
                deselect_all();
                click_pick(0, 5);
            }
            type(c.typed);
            EXPECT_TRUE(run_menu_command(c.code, 0)) << c.name;
            const std::string text = printed();
            // Comparing the two truth values checks both directions at once: the line must be
            // absent when dbp is 0 and present when it is 1.
            for (const char* line : c.per_item)
                EXPECT_EQ(text.find(line) != std::string::npos, debug == 1) << c.name << " " << line << "\n" << text;
            for (const char* line : c.summaries) EXPECT_NE(text.find(line), std::string::npos) << c.name << " " << line;
        }
}

}  // namespace
