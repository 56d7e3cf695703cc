// Selection commands: sweeps, extensions, inversions, bands, one more or less, cycling, pick moves, clearing.
#include <gtest/gtest.h>

#include <functional>

#include "edit/selection.h"
#include "edit_fixture.h"

namespace {

// Checks how the selection commands change the per-breakpoint flags of a small table and the
// globals that go with them. Typically a test marks breakpoints, by a sweep or by a flag string
// with one digit per breakpoint, runs a command, then reads flags and globals back. The commands
// share global state, so tests that loop over cases call SetUp again to start each case from a
// fresh table. Commands tied to the selection mode need editing(), or flat and bps, set first.
// Pick moves change the five integers of foundSubscriptions and leave the flags alone.
struct Selection : TableTest {
    // Three partials of five breakpoints at 0, 0.25, ... 1 s, at 100, 200 and 400 Hz.
    void SetUp() override {
        TableTest::SetUp();
        load({steady(5, 0, 0.25f, 100), steady(5, 0, 0.25f, 200), steady(5, 0, 0.25f, 400)});
    }
};

TEST_F(Selection, SweepIsInclusiveAndIndependentOfDirection) {
    struct Case {
        float x0, x1, y0, y1;
    };
    for (Case c : {Case{0.25f, 0.5f, 0.25f, 0.5f}, Case{0.5f, 0.25f, 0.5f, 0.25f}, Case{0.25f, 0.5f, 0.5f, 0.25f},
                   Case{0.5f, 0.25f, 0.25f, 0.5f}}) {
        // A sweep adds to what is already marked, so without a fresh table the flags of the first
        // case would hide a failure with swapped corners.
        SetUp();
        findBreakpoints(c.x0, c.x1, c.y0, c.y1);
        EXPECT_EQ(flags(0), "01100");
        EXPECT_EQ(flags(1), "01100");
        EXPECT_EQ(flags(2), "00000");
        EXPECT_EQ(peval[0].selected, 1);
        EXPECT_EQ(peval[1].selected, 1);
        EXPECT_EQ(peval[2].selected, 0);
        EXPECT_EQ(selected, 1);
        EXPECT_EQ(sweepSelect, 1);
    }
}

TEST_F(Selection, SweepAddsAndAnEmptySweepOnlySetsSweepSelect) {
    // The last two breakpoints are at 0.75 and 1, so nothing lies between 0.9 and 0.95.
    findBreakpoints(0.9f, 0.95f, 0, 1);
    EXPECT_EQ(sweepSelect, 1);
    EXPECT_EQ(selected, 0);
    findBreakpoints(0, 0, 0, 1);
    // Reaches just the last breakpoint of the 100 Hz partial, as 100 / 400 = 0.25. Its first one
    // stays marked from the sweep before, which gives "10001", while the 400 Hz partial keeps
    // "10000".
    findBreakpoints(1, 1, 0, 0.25f);
    EXPECT_EQ(flags(0), "10001");
    EXPECT_EQ(flags(2), "10000");
}

TEST_F(Selection, SweepOnTheLogAxisComparesLogFrequency) {
    logpos = 1;
    // On a log scale from 100 to 400 Hz, 200 Hz is one octave out of two and sits at 0.5, inside
    // the sweep, while 100 Hz sits at 0, below it.
    findBreakpoints(0, 1, 0.4f, 1.0f);
    EXPECT_EQ(flags(0), "00000");
    EXPECT_EQ(flags(1), "11111");
    EXPECT_EQ(flags(2), "11111");
}

TEST_F(Selection, DeselectionSweepKeepsGlobalFlagsWhenNothingStaysMarked) {
    findBreakpoints(0.25f, 0.25f, 0, 0.25f);  // partial 0, breakpoint 1
    ASSERT_EQ(flags(0), "01000");
    // Cleared by hand because the sweep above set it; the last check can then tell a value left
    // alone from one set again.
    sweepSelect = 0;
    deselectBreakpoints(0, 1, 0, 1);
    EXPECT_EQ(flags(0), "00000");
    EXPECT_EQ(peval[0].selected, 0);
    EXPECT_EQ(selected, 1);  // unchanged
    EXPECT_EQ(sweepSelect, 0);  // unchanged
}

TEST_F(Selection, DeselectionSweepLeavingAPartialMarkedSetsTheFlags) {
    findBreakpoints(0, 1, 0, 0.5f);  // partials 0 and 1 whole
    // Both globals go to 0 first, so the 1s checked below come from the deselection, which sets
    // them because partial 0 keeps its marks.
    selected = 0;
    sweepSelect = 0;
    deselectBreakpoints(0, 1, 0.4f, 0.6f);  // 200 Hz only
    EXPECT_EQ(flags(0), "11111");
    EXPECT_EQ(flags(1), "00000");
    EXPECT_EQ(peval[0].selected, 1);
    EXPECT_EQ(peval[1].selected, 0);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(sweepSelect, 1);
}

// One command on partial 0 from a given flag pattern, in editing mode.
struct FlagCase {
    const char* name;
    std::function<void()> command;
    const char* before;
    const char* after;
    const char* others = "00000";  // partial 1, which holds no selection
};

TEST_F(Selection, CommandsOnOnePartial) {
    // The rows also fix where a search starts. A mark on breakpoint 0 alone is passed over by
    // right, remainder, trailer, one more right and one less right. The trailer stops at the first
    // mark after breakpoint 0: in "10010" that is 3, so 0 to 2 become marked and 3 is cleared,
    // giving "11100". The remainder keeps what follows the last mark, so "01010" leaves breakpoint
    // 4.
    const FlagCase cases[] = {
        {"left", select_left, "00100", "11100"},
        {"left from the first", select_left, "10000", "10000"},
        {"right", select_right, "01000", "01111"},
        {"right ignores a lone first", select_right, "10000", "10000"},
        {"partials", select_partials, "00010", "11111"},
        {"inverted", select_inverted, "00100", "11011", "11111"},
        {"inverted clears other values", select_inverted, "0?100", "10011", "11111"},
        {"partial inverted", select_p_inverted, "11000", "00111"},
        {"remainder", select_remainder, "01010", "00001"},
        {"remainder of the last", select_remainder, "00001", "00000"},
        {"remainder ignores a lone first", select_remainder, "10000", "10000"},
        {"trailer", select_trailer, "00110", "11000"},
        {"trailer ignores a lone first", select_trailer, "10000", "10000"},
        {"trailer with first and later", select_trailer, "10010", "11100"},
        {"one more left", oneMoreL, "00110", "01110"},
        {"one more left at the start", oneMoreL, "10000", "10000"},
        {"one less left", oneLessL, "10010", "00010"},
        {"one more right", oneMoreR, "01100", "01110"},
        {"one more right ignores a lone first", oneMoreR, "10000", "10000"},
        {"one more right at the end", oneMoreR, "00001", "00001"},
        {"one less right", oneLessR, "01100", "01000"},
        {"one less right ignores a lone first", oneLessR, "10000", "10000"},
    };
    for (const auto& c : cases) {
        SetUp();
        // A fresh table is outside the selection mode, where several of these commands would do
        // nothing.
        editing();
        set_flags(0, c.before);
        c.command();
        EXPECT_EQ(flags(0), c.after) << c.name;
        EXPECT_EQ(flags(1), c.others) << c.name;
    }
}

TEST_F(Selection, GlobalFlagsOfTheExtensions) {
    struct Case {
        const char* name;
        std::function<void()> command;
        int found, selected;
    };
    // A command that changes flags need not report it in the globals: left and vertical set both,
    // partials sets selected alone, and right, remainder and trailer leave both at 0.
    const Case cases[] = {
        {"left", select_left, 1, 1},         {"right", select_right, 0, 0},
        {"partials", select_partials, 0, 1}, {"remainder", select_remainder, 0, 0},
        {"trailer", select_trailer, 0, 0},   {"vertical", select_vertical, 1, 1},
    };
    for (const auto& c : cases) {
        SetUp();
        editing();
        set_flags(0, "00100");
        c.command();
        EXPECT_EQ(found, c.found) << c.name;
        EXPECT_EQ(selected, c.selected) << c.name;
        EXPECT_EQ(sweepSelect, 0) << c.name;
    }
}

TEST_F(Selection, SelectionModeCommandsDoNothingOutsideIt) {
    for (auto command : {select_left, select_right, select_partials, select_all, select_inverted,
                         select_p_inverted, select_vertical}) {
        SetUp();
        // In the mode this lone mark would give a visible change, such as "11100" from
        // select_left. Partial 1 is checked too, because select_vertical would change that one and
        // not partial 0.
        set_flags(0, "00100");
        command();
        EXPECT_EQ(flags(0), "00100");
        EXPECT_EQ(flags(1), "00000");
        EXPECT_EQ(selected, 0);
        EXPECT_EQ(sweepSelect, 0);
    }
}

// There is no editing() call here: oneLessL and oneMoreR change flags outside the selection mode
// as well.
TEST_F(Selection, ShortPartialsAreLeftToTheOneMoreOneLessRules) {
    reset_table();
    load({{bp(0, 100)}, steady(2, 0, 1, 200), steady(3, 0, 0.5f, 300)});
    set_flags(0, "1");
    set_flags(1, "10");
    oneLessL();  // single-point partials are not touched
    EXPECT_EQ(flags(0), "1");
    EXPECT_EQ(flags(1), "00");
    set_flags(1, "01");
    set_flags(2, "010");
    oneMoreR();  // nothing after the last of a two-point partial; the three-point partial grows
    EXPECT_EQ(flags(0), "1");
    EXPECT_EQ(flags(1), "01");
    EXPECT_EQ(flags(2), "011");
}

TEST_F(Selection, SelectAllNeedsEditingModeButAlwaysSetsSweepSelect) {
    // Two conditions are told apart: flat alone lets select_all set sweepSelect, while the flags
    // and selected also need bps. Without flat not even sweepSelect changes, as the previous mode
    // test shows.
    flat = 1;
    select_all();
    EXPECT_EQ(flags(0), "00000");
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(sweepSelect, 1);
    bps = 1;
    select_all();
    EXPECT_EQ(flags(2), "11111");
    EXPECT_EQ(selected, 1);
}

TEST_F(Selection, VerticalBandSpansTheSelectionInEveryPartial) {
    editing();
    // The band runs from the earliest mark to the latest over the whole table: 1 from partial 0
    // and 3 from partial 2, so partial 1, which has no mark, gets 1 to 3 too.
    set_flags(0, "01000");
    set_flags(2, "00110");
    select_vertical();
    for (int p = 0; p < 3; ++p) EXPECT_EQ(flags(p), "01110") << p;
}

TEST_F(Selection, VerticalBandWithoutSelectionDeselectsEverything) {
    editing();
    // The odd flag value does not count as a selection for the band, yet it is cleared with the
    // rest.
    set_flags(1, "0?000");
    selected = 1;
    select_vertical();
    for (int p = 0; p < 3; ++p) EXPECT_EQ(flags(p), "00000");
    EXPECT_EQ(found, 0);
    EXPECT_EQ(selected, 1);
}

TEST_F(Selection, CyclingWrapsAroundAndReports) {
    editing();
    set_flags(2, "11111");
    peval[2].selected = 1;
    // From partial 2, the last of three, a step forward lands on partial 0. The reported next
    // partial continues in the direction of the step: 0 + 1 = 1 here, and 2 - 1 = 1 after the step
    // back below.
    cycleSelection(+1);
    EXPECT_EQ(flags(0), "11111");
    EXPECT_EQ(flags(2), "00000");
    EXPECT_EQ(peval[0].selected, 1);
    EXPECT_EQ(peval[2].selected, 0);
    EXPECT_EQ(console(), "Current: [0]\tNext: [1]\n");
    cycleSelection(-1);
    EXPECT_EQ(flags(2), "11111");
    EXPECT_EQ(flags(0), "00000");
    EXPECT_EQ(console(), "Current: [2]\tNext: [1]\n");
}

TEST_F(Selection, CyclingRefusesAnythingButOneWholePartial) {
    // One gap is enough for the first refusal. Once partial 1 is whole, the single mark on partial
    // 2 causes the second one, and neither refusal changes a flag.
    set_flags(1, "11011");
    cycleSelection(1);
    EXPECT_EQ(console(), "An entire partial must be selected\n");
    set_flags(1, "11111");
    set_flags(2, "10000");
    cycleSelection(1);
    EXPECT_EQ(console(), "Only one partial may be selected\n");
    EXPECT_EQ(flags(1), "11111");
    EXPECT_EQ(flags(2), "10000");
}

TEST_F(Selection, PickMoves) {
    struct Case {
        const char* name;
        bool right;
        int which;
        int before[5];
        int after[5];
    };
    // The five integers are partial and breakpoint of register 1, the same for register 2, and the
    // number of picks; -1 marks an unused register. With picks at 3 and 2, Shift moves the outer
    // one in the direction of the key. Alt+Right brings register 2 from 2 to 3, onto register 1,
    // and the two become one pick, whereas Alt+Left brings register 1 down to 2 and keeps both.
    // Picks that already coincide are not merged when the move is blocked.
    const Case cases[] = {
        {"one pick moves whatever the modifier", false, 2, {0, 3, -1, -1, 1}, {0, 2, -1, -1, 1}},
        {"no move past the start", false, 0, {0, 0, -1, -1, 1}, {0, 0, -1, -1, 1}},
        {"no move past the end", true, 0, {0, 4, -1, -1, 1}, {0, 4, -1, -1, 1}},
        {"both move without modifier", true, 0, {1, 2, 0, 1, 2}, {1, 3, 0, 2, 2}},
        {"Shift+Left widens", false, 1, {0, 3, 0, 2, 2}, {0, 3, 0, 1, 2}},
        {"Shift+Right widens", true, 1, {0, 3, 0, 2, 2}, {0, 4, 0, 2, 2}},
        {"Alt+Right moves register 2 onto 1", true, 2, {0, 3, 0, 2, 2}, {0, 3, -1, -1, 1}},
        {"Alt+Left moves register 1 onto 2", false, 2, {0, 3, 0, 2, 2}, {0, 2, 0, 2, 2}},
        {"register 2 that cannot move keeps both picks", false, 1, {0, 0, 0, 0, 2}, {0, 0, 0, 0, 2}},
        {"registers outside the table stay", true, 0, {7, 1, 0, 9, 2}, {7, 1, 0, 9, 2}},
        {"negative registers stay", false, 0, {-1, -1, -5, 3, 2}, {-1, -1, -5, 3, 2}},
        {"no pick, no move", true, 0, {0, 1, -1, -1, 0}, {0, 1, -1, -1, 0}},
    };
    for (const auto& c : cases) {
        SetUp();
        flat = 1;
        std::copy(c.before, c.before + 5, foundSubscriptions);
        if (c.right) chooseSingle_right(c.which);
        else chooseSingle_left(c.which);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(foundSubscriptions[i], c.after[i]) << c.name << " [" << i << "]";
        for (int p = 0; p < 3; ++p) EXPECT_EQ(flags(p), "00000") << c.name;
    }
}

TEST_F(Selection, PicksDoNotMoveOutsideSelectionMode) {
    int regs[5] = {0, 1, -1, -1, 1};
    std::copy(regs, regs + 5, foundSubscriptions);
    chooseSingle_right(0);
    EXPECT_EQ(foundSubscriptions[1], 1);
}

TEST_F(Selection, SelectNoneClearsFlagsOnlyInTheFlatView) {
    set_flags(0, "11000");
    peval[0].selected = 1;
    selected = 1;
    sweepSelect = 1;
    found = 1;
    numfound = 1;
    directSelect = 1;
    selecting = 1;
    method = 4;
    gShowMethod = 1;
    foundSubscriptions[0] = 0;
    foundSubscriptions[1] = 1;
    foundSubscriptions[4] = 1;
    // Outside the flat view this resets sweepSelect, method and gShowMethod, and the marks and
    // picks survive.
    select_none();
    EXPECT_EQ(flags(0), "11000");
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(numfound, 1);
    EXPECT_EQ(directSelect, 1);
    EXPECT_EQ(foundSubscriptions[4], 1);
    EXPECT_EQ(sweepSelect, 0);
    EXPECT_EQ(method, 0);
    EXPECT_EQ(gShowMethod, 0);

    // The second call works on the state the first one left standing, so the setup is not
    // repeated.
    flat = 1;
    select_none();
    EXPECT_EQ(flags(0), "00000");
    EXPECT_EQ(peval[0].selected, 0);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(numfound, 0);
    EXPECT_EQ(directSelect, 0);
    EXPECT_EQ(selecting, 0);
    EXPECT_EQ(foundSubscriptions[0], -1);
    EXPECT_EQ(foundSubscriptions[4], 0);
}

}  // namespace
