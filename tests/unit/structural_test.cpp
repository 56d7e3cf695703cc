// Remove, split, join and extend on tiny tables: counts, positions, shaping, phases and console lines.
#include <gtest/gtest.h>

#include <cmath>

#include "edit/structural.h"
#include "edit_fixture.h"

namespace {

// The tests work in the flat view unless they set flat themselves. Loops over cases call SetUp()
// again, which gives a fresh table and puts back options that the previous case changed.
struct Structural : TableTest {
    void SetUp() override {
        TableTest::SetUp();
        flat = 1;
        bps = 1;
    }
    // Phases continued from the first, as a reader leaves them.
    static std::vector<Breakpoint> continued(std::vector<Breakpoint> v) {
        // Works on the by-value copy, so the caller's points keep their phases.
        continue_phases(v);
        return v;
    }
    // The check answers with text, so a failing test shows what it found.
    static void expect_sound() { EXPECT_STREQ(check_table(), ""); }
};

// Removing the last point of a three-point partial takes the whole partial, while removing its
// first point leaves two. With ten points the partial is merely shortened, whichever end or middle
// point goes.
TEST_F(Structural, RemoveSingleBreakpoint) {
    struct Case {
        const char* name;
        int n, k;
        int partials_after;  // of a two-partial table whose partial 0 is edited
        int points_after;    // of the partial that held the edit, -1 when it went
    };
    const Case cases[] = {
        {"last of three deletes the partial", 3, 2, 1, -1},
        {"first of three leaves two", 3, 0, 2, 2},
        {"last of a single point deletes it", 1, 0, 1, -1},
        {"last of ten leaves nine", 10, 9, 2, 9},
        {"middle of ten leaves nine", 10, 4, 2, 9},
    };
    for (const auto& c : cases) {
        SetUp();
        load({continued(steady(c.n, 0.1f, 0.1f, 330)), continued(steady(4, 0, 0.1f, 550))});
        remove3d(0, c.k, 0);
        EXPECT_EQ(partials, c.partials_after) << c.name;
        if (c.points_after < 0) {
            // Frequencies serve as names here: once the 330 Hz partial is gone, the 550 Hz one has
            // moved down to index 0.
            EXPECT_EQ(parray[0][0].freq, 550) << c.name;
        } else {
            EXPECT_EQ(parray[0][0].freq, 330) << c.name;  // the edited partial keeps its place
            EXPECT_EQ(npoints[0], c.points_after) << c.name;
        }
        expect_sound();
    }
}

TEST_F(Structural, RemovingTheLastOfTenChangesNothingElse) {
    auto p = continued(steady(10, 0.1f, 0.1f, 330));
    p[3].phase = 1.0f;  // a phase continuation would overwrite this
    load({p});
    remove3d(0, 9, 0);
    ASSERT_EQ(npoints[0], 9);
    // Cutting off the tail must not recompute phases. With the altered value at point 3, a renewal
    // would show there and in the points after it.
    for (int j = 0; j < 9; ++j) EXPECT_EQ(parray[0][j].phase, p[j].phase) << j;
}

// Points 1 and 2 share the time 0.1 s, and removing point 1 folds it into point 2. The frequency
// becomes the harmonic mean, 2 * 200 * 300 / (200 + 300) = 240, and the level the mean in dB, (-20
// - 30) / 2 = -25. With a frequency of 0 that mean would be 0, so the successor's 300 Hz stays.
TEST_F(Structural, RemoveAtAnEqualTimeMergesIntoTheSuccessor) {
    struct Case {
        float f1, f2, amp2, freq, amp;
    };
    for (Case c : {Case{200, 300, -30, 240, -25}, Case{440, 440, -20, 440, -20}, Case{0, 300, -20, 300, -20}}) {
        SetUp();
        load({{bp(0, 100), bp(0.1f, c.f1, -20), bp(0.1f, c.f2, c.amp2), bp(0.2f, 300)}});
        remove3d(0, 1, 0);
        ASSERT_EQ(npoints[0], 3);
        EXPECT_FLOAT_EQ(parray[0][1].freq, c.freq) << c.f1 << " " << c.f2;
        EXPECT_FLOAT_EQ(parray[0][1].amp, c.amp);
        // The merged point's phase is continued from point 0 over the 0.1 s between them.
        EXPECT_FLOAT_EQ(parray[0][1].phase, continue_phase(parray[0][0], 0.1f));
        expect_sound();
    }
}

TEST_F(Structural, RemoveRefusesWhatItCannotFind) {
    load({steady(3, 0, 0.1f, 100), steady(3, 0, 0.1f, 200)});
    // In turn: a partial past the end, a negative partial, a breakpoint past the end and a
    // negative breakpoint. console() hands over the text since its last call, so each refusal is
    // seen to print the message once.
    for (auto [p, k] : {std::pair{2, 0}, std::pair{-1, 0}, std::pair{0, 3}, std::pair{1, -1}}) {
        remove3d(p, k, 0);
        EXPECT_EQ(console(), "Unacceptable Selection for: Remove: select partials, or pick one breakpoint\n");
    }
    EXPECT_EQ(partials, 2);
    EXPECT_EQ(npoints[0], 3);
}

// Taking the last of two points would delete the partial, and the table has to keep at least one.
// The request is refused as a whole, so both points stay.
TEST_F(Structural, TheOnlyPartialIsNeverRemoved) {
    load({steady(2, 0, 0.1f, 100)});
    remove3d(0, 1, 0);
    EXPECT_EQ(console(), "The only partial of the table cannot be removed\n");
    EXPECT_EQ(partials, 1);
    EXPECT_EQ(npoints[0], 2);
}

// The count printed is that of the marked partials, not of those removed. With five marked, the
// first pass from the top takes indices 4, 2 and 0 and leaves 200 and 400 Hz; the next takes 400
// Hz. Then 200 Hz is the only partial and stays, although the line says 5.
TEST_F(Structural, MultipleRemoval) {
    struct Case {
        const char* name;
        std::vector<int> marked;  // partials holding a selected breakpoint, of five
        std::vector<float> left;  // frequencies of the partials that remain, in order
        int d;
    };
    const Case cases[] = {
        {"every partial leaves one", {0, 1, 2, 3, 4}, {200}, 5},
        {"neighbours", {2, 3}, {100, 200, 500}, 2},
        {"none", {}, {100, 200, 300, 400, 500}, 0},
        {"the first", {0}, {200, 300, 400, 500}, 1},
    };
    for (const auto& c : cases) {
        SetUp();
        load({continued(steady(4, 0, 0.1f, 100)), continued(steady(4, 0, 0.1f, 200)),
              continued(steady(4, 0, 0.1f, 300)), continued(steady(4, 0, 0.1f, 400)),
              continued(steady(4, 0, 0.1f, 500))});
        // One selected breakpoint is enough to take the whole partial, and it need not be the
        // first or the last.
        for (int p : c.marked) parray[p][1].selected = 1;
        // With the third argument set, the selected flags decide what goes, so the first two may
        // be -1.
        remove3d(-1, -1, 1);
        EXPECT_EQ(console(), format("Removing multiple selections: \nnumber of selections = %d\n", c.d)) << c.name;
        ASSERT_EQ(partials, static_cast<int>(c.left.size())) << c.name;
        for (int i = 0; i < partials; ++i) EXPECT_EQ(parray[i][0].freq, c.left[i]) << c.name;
        expect_sound();
    }
}

// Both ways of deleting partial 1 are tried: removing the last of its three points, and the
// multiple removal. The partials behind it move down and get renewed phases; the one before it
// does not move and keeps its own.
TEST_F(Structural, RemovalRenewsThePhasesOfMovedPartialsOnly) {
    for (int multiple : {0, 1}) {
        SetUp();
        auto odd = steady(4, 0, 0.1f, 105);  // half a cycle left over per step
        for (auto& b : odd) b.phase = 3.0f;  // not continued
        load({odd, steady(3, 0, 0.1f, 200), odd, odd});
        // Needed for the multiple removal; the single one finds its partial by index.
        parray[1][0].selected = 1;
        remove3d(1, 2, multiple);
        ASSERT_EQ(partials, 3);
        EXPECT_EQ(parray[0][1].phase, 3.0f) << multiple;  // below the removed partial: untouched
        for (int p : {1, 2}) {
            // Renewal starts from the partial's own first phase, which is kept. Continuing a copy
            // therefore gives the expected values even though the copy is taken after the edit.
            auto expect = parray[p];
            continue_phases(expect);
            EXPECT_EQ(parray[p][0].phase, 3.0f) << multiple;
            for (int j = 1; j < 4; ++j) EXPECT_EQ(parray[p][j].phase, expect[j].phase) << multiple;
            // Point 1 is the telling one: 105 Hz over 0.1 s is 10.5 cycles, so its phase moves
            // half a turn away from 3.0. At point 2 two half turns add up and bring it back close
            // to 3.0.
            EXPECT_NE(parray[p][1].phase, 3.0f) << multiple;
        }
    }
}

// A compacting line appears for each partial that moves down. Removing index 0 of five moves four.
// With 1, 2 and 3 marked, the first pass removes index 3 (one move) and then index 1 of the
// remaining four (two moves). The 300 Hz partial now sits at index 1, so the second pass names 1
// again and moves one.
TEST_F(Structural, VerboseRemovalNamesEachMove) {
    struct Case {
        std::vector<int> marked;  // of five partials
        const char* lines;        // after the count line
        std::vector<float> left;
    };
    // Each pass takes out every second selected partial from the top, at its index at that moment.
    const Case cases[] = {
        {{0}, "partial# 0\nCompacting partial #    0\nCompacting partial #    1\nCompacting partial #    2\n"
              "Compacting partial #    3\n",
         {200, 300, 400, 500}},
        {{1, 2, 3},
         "partial# 3\nCompacting partial #    3\npartial# 1\nCompacting partial #    1\nCompacting partial #    2\n"
         "partial# 1\nCompacting partial #    1\n",
         {100, 500}},
    };
    for (const auto& c : cases) {
        SetUp();
        verbose = 1;
        load({steady(4, 0, 0.1f, 100), steady(4, 0, 0.1f, 200), steady(4, 0, 0.1f, 300), steady(4, 0, 0.1f, 400),
              steady(4, 0, 0.1f, 500)});
        for (int p : c.marked) parray[p][0].selected = 1;
        // The indices 0, 0 play no part: partial 0 is not marked in the second case and stays.
        remove3d(0, 0, 1);
        EXPECT_EQ(console(), format("Removing multiple selections: \nnumber of selections = %d\n%s",
                                    static_cast<int>(c.marked.size()), c.lines));
        ASSERT_EQ(partials, static_cast<int>(c.left.size()));
        for (int i = 0; i < partials; ++i) EXPECT_EQ(parray[i][0].freq, c.left[i]);
    }
}

// Each option is switched on alone, so a line that appears under the wrong one is noticed.
TEST_F(Structural, DiagnosticLinesFollowTheirOptions) {
    struct Case {
        const char* name;
        std::int32_t* option;
        bool thepoint, split, d;  // "thepoint = ", "Split3d", "\nd = " printed
    };
    const Case cases[] = {
        {"none", nullptr, false, false, false},
        {"verbose", &verbose, true, false, false},
        {"debug mode", &dwbg, false, false, false},
        {"debug printing", &dbp, false, true, true},
    };
    for (const auto& c : cases) {
        SetUp();
        // The option stays at 1 after the case, and the SetUp() of the next one has to clear it.
        if (c.option) *c.option = 1;
        load({steady(5, 0, 0.1f, 300), steady(5, 0, 0.1f, 400)});
        remove3d(1, 1, 0);
        split3d(1, 1, 1, 2, 2);
        // Marked after the other two edits, because an edit in the flat view clears the selection.
        parray[0][0].selected = 1;
        remove3d(-1, -1, 1);
        // Kept in a variable, since a second call to console() would no longer return this text.
        std::string text = console();
        EXPECT_EQ(text.find("thepoint = 1\n") != std::string::npos, c.thepoint) << c.name << text;
        EXPECT_EQ(text.find("Split3d\n") != std::string::npos, c.split) << c.name << text;
        EXPECT_EQ(text.find("\nd = 0\n") != std::string::npos, c.d) << c.name << text;
    }
}

// The split takes partial 0 out and appends its two pieces, the earlier first, so the untouched
// partial drops to index 0 and the pieces land at 1 and 2. Ten points cut between 4 and 5 give
// five and five.
TEST_F(Structural, SplitTenPointsBetweenFourAndFive) {
    auto p = continued(steady(10, 0.1f, 0.1f, 440, -20));
    load({p, steady(3, 0, 0.1f, 220)});
    // Register 1 holds the later breakpoint here; the picks may come in either order.
    split3d(0, 5, 0, 4, 2);
    ASSERT_EQ(partials, 3);
    EXPECT_EQ(parray[0][0].freq, 220);  // the untouched partial moved down
    const auto& a = parray[1];
    const auto& b = parray[2];
    ASSERT_EQ(a.size(), 5u);
    ASSERT_EQ(b.size(), 5u);
    // The earlier piece fades out: its end goes to -90 dB and the point before it from -20 to -38,
    // while the points further back keep their level.
    EXPECT_EQ(a[4].amp, -90);
    EXPECT_EQ(a[3].amp, -38);  // above -32 dB, lowered by 18
    EXPECT_EQ(a[2].amp, -20);
    // The later piece starts 6 dB lower, at -26 instead of -20, and its phase begins anew at 0.
    // Its following points are continued from there, whereas the earlier piece keeps the old
    // phases.
    EXPECT_EQ(b[0].amp, -26);
    EXPECT_EQ(b[0].phase, 0);
    EXPECT_FLOAT_EQ(b[1].phase, continue_phase(b[0], b[1].time));
    for (int j = 0; j < 5; ++j) EXPECT_EQ(a[j].phase, p[j].phase) << j;
    EXPECT_EQ(b[0].time, p[5].time);
    expect_sound();
}

// The point before the cut is lowered by 18 dB when it lies above -32 dB. At -50 it is already
// quieter and stays, while the end of the piece still becomes -90.
TEST_F(Structural, SplitKeepsAQuietPointBeforeTheCut) {
    load({steady(4, 0, 0.1f, 440, -50)});
    split3d(0, 2, 0, 3, 2);
    EXPECT_EQ(parray[0][1].amp, -50);
    EXPECT_EQ(parray[0][2].amp, -90);
}

// The cut after point 0 leaves one point in the earlier piece. It takes the closing level, and
// there is no point before it to be lowered.
TEST_F(Structural, SplitWithASinglePointFirstPiece) {
    load({steady(3, 0, 0.1f, 440)});
    split3d(0, 0, 0, 1, 2);
    ASSERT_EQ(partials, 2);
    EXPECT_EQ(npoints[0], 1);
    EXPECT_EQ(parray[0][0].amp, -90);
    EXPECT_EQ(npoints[1], 2);
    expect_sound();
}

TEST_F(Structural, SplitRefusesAnythingButTwoNeighbours) {
    load({steady(10, 0, 0.1f, 440), steady(10, 0, 0.1f, 880)});
    struct Regs {
        int p1, b1, p2, b2, count;
    };
    // In turn: a gap between the points, two partials, one pick instead of two, a second point
    // past the end of ten, a missing partial and a negative breakpoint. None may change the table.
    for (Regs r : {Regs{0, 4, 0, 6, 2}, Regs{0, 4, 1, 5, 2}, Regs{0, 4, 0, 5, 1}, Regs{0, 9, 0, 10, 2},
                   Regs{5, 1, 5, 2, 2}, Regs{0, -1, 0, 0, 2}}) {
        split3d(r.p1, r.b1, r.p2, r.b2, r.count);
        EXPECT_EQ(console(), "Unacceptable Selection for: Split: pick two neighbouring breakpoints of one partial\n");
    }
    EXPECT_EQ(partials, 2);
}

// The split leaves -38, -90 and -26 dB at points 3, 4 and 5 and restarts the phase at 0 in the
// later piece. The join has to rebuild all three levels from a partial that was at -20 throughout,
// and to continue the phases across the seam.
TEST_F(Structural, SplitThenJoinRestoresTheSeam) {
    auto p = continued(steady(10, 0.1f, 0.1f, 440, -20));
    // The 220 Hz partial drops to index 0 when partial 0 is split, which puts the pieces at 1 and
    // 2 for the join below.
    load({p, steady(3, 0, 0.1f, 220)});
    split3d(0, 4, 0, 5, 2);
    // Register 1 on the first point of the later piece, register 2 on the last of the earlier one.
    ASSERT_TRUE(join_pair_ok(2, 0, 1, 4, 2));
    join3d(2, 0, 1, 4, 2);
    EXPECT_EQ(console(), "Joining partials 2 and 1\n");
    ASSERT_EQ(partials, 2);
    EXPECT_EQ(parray[0][0].freq, 220);
    const auto& j = parray[1];
    ASSERT_EQ(j.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(j[i].time, p[i].time) << i;
        EXPECT_EQ(j[i].amp, -20) << i;
        EXPECT_FLOAT_EQ(j[i].phase, p[i].phase) << i;
    }
    expect_sound();
}

// Start times decide the order, not the registers. At equal starts the partial of register 1 comes
// first, so the same times with the registers swapped give 200, 100, 110. The joined partial goes
// to the end of the table.
TEST_F(Structural, JoinPutsTheEarlierPartialFirst) {
    struct Case {
        const char* name;
        std::vector<Breakpoint> p0, p1;
        int reg1;                  // partial of register 1; register 2 holds the other
        std::vector<float> freqs;  // of the joined partial
    };
    const Case cases[] = {
        {"register 1 later", {bp(0.1f, 100), bp(0.2f, 110)}, {bp(0.3f, 120), bp(0.4f, 130)}, 1,
         {100, 110, 120, 130}},
        {"register 1 earlier", {bp(0.1f, 100), bp(0.2f, 110)}, {bp(0.3f, 120), bp(0.4f, 130)}, 0,
         {100, 110, 120, 130}},
        {"equal starts: register 1 first", {bp(0.5f, 100)}, {bp(0.5f, 200), bp(0.6f, 210)}, 0, {100, 200, 210}},
        {"equal starts, other way", {bp(0.5f, 100), bp(0.6f, 110)}, {bp(0.5f, 200)}, 1, {200, 100, 110}},
    };
    for (const auto& c : cases) {
        SetUp();
        load({c.p0, c.p1, steady(2, 0, 1, 999)});
        // Breakpoint 0 is passed for both partials, even where it is not the last one of the
        // earlier. join3d goes by the partials and their times here; the rule about picking the
        // touching ends is tested on join_pair_ok.
        join3d(c.reg1, 0, 1 - c.reg1, 0, 2);
        // The line names the partials as they stood in registers 1 and 2 before the join, not in
        // order of time.
        EXPECT_EQ(console(), format("Joining partials %d and %d\n", c.reg1, 1 - c.reg1)) << c.name;
        ASSERT_EQ(partials, 2) << c.name;
        EXPECT_EQ(parray[0][0].freq, 999) << c.name;
        ASSERT_EQ(parray[1].size(), c.freqs.size()) << c.name;
        for (std::size_t i = 0; i < c.freqs.size(); ++i) EXPECT_EQ(parray[1][i].freq, c.freqs[i]) << c.name;
        expect_sound();
    }
}

// The earlier partial is a lone point at -90 dB and the later one starts at -26. With nothing
// before the seam, both points take the -20 of the point after it.
TEST_F(Structural, JoinSeamAfterASinglePoint) {
    load({{bp(0.1f, 100, -90)}, {bp(0.2f, 100, -26), bp(0.3f, 100, -20)}});
    join3d(1, 0, 0, 0, 2);
    ASSERT_EQ(npoints[0], 3);
    EXPECT_EQ(parray[0][1].amp, -20);
    EXPECT_EQ(parray[0][0].amp, -20);  // only the later neighbour exists
    expect_sound();
}

TEST_F(Structural, JoinRefusesOverlapsAndMissingPartials) {
    // The partials run from 0 to 0.3 s and from 0.2 to 0.5 s, so they overlap.
    load({steady(4, 0, 0.1f, 100), steady(4, 0.2f, 0.1f, 200)});
    struct Regs {
        int p1, p2, count;
    };
    // In turn: the overlapping pair, a partial with itself, a single pick, a partial that does not
    // exist and a negative one.
    for (Regs r : {Regs{1, 0, 2}, Regs{0, 0, 2}, Regs{0, 1, 1}, Regs{0, 7, 2}, Regs{-1, 0, 2}}) {
        join3d(r.p1, 0, r.p2, 3, r.count);
        EXPECT_EQ(console(), "INVALID SELECTION: Join needs two picks, the last breakpoint of one partial and the "
                             "first of a partial that starts after it\n");
    }
    EXPECT_EQ(partials, 2);
    EXPECT_EQ(npoints[0], 4);
}

TEST_F(Structural, JoinPairRule) {
    // The partials span 0 to 0.2 s, 0.3 to 0.5 s and 0.2 to 0.4 s, so 0 and 1 are apart while 0
    // and 2 touch at 0.2 s.
    load({steady(3, 0, 0.1f, 100), steady(3, 0.3f, 0.1f, 200), steady(3, 0.2f, 0.1f, 300)});
    EXPECT_TRUE(join_pair_ok(0, 2, 1, 0, 2));   // register 1 last of the earlier
    EXPECT_TRUE(join_pair_ok(1, 0, 0, 2, 2));   // register 1 first of the later
    EXPECT_FALSE(join_pair_ok(0, 2, 2, 0, 2));  // starts exactly where the other ends
    EXPECT_FALSE(join_pair_ok(0, 1, 1, 0, 2));  // not the last point
    EXPECT_FALSE(join_pair_ok(0, 2, 1, 0, 1));
    EXPECT_FALSE(join_pair_ok(0, 2, 9, 0, 2));
}

// The new points continue at the partial's mean step: four points over 0.3 s give 0.1 s, so three
// more end near 0.6 s. They hold the last frequency at the second-to-last level, and the final one
// drops to -120 dB. The extended partial moves to the end of the table.
TEST_F(Structural, ExtendByThree) {
    load({{bp(0, 300, -30), bp(0.1f, 310, -85), bp(0.2f, 320, -24), bp(0.3f, 330, -20)}, steady(2, 0, 1, 50)});
    // Discards what loading the table printed, so the text read later starts with the extension's
    // own lines.
    console();
    dbp = 1;  // the per-item lines checked here print with debug printing (d) only
    extend3d(0, 3);
    std::string text = console();
    EXPECT_EQ(text.rfind("EXTEND3d: Implementation in progress\nAppending 3 new points to partial #0\n3\t3\t7\t", 0),
              0u)
        << text;
    ASSERT_EQ(partials, 2);
    EXPECT_EQ(parray[0][0].freq, 50);
    const auto& e = parray[1];
    ASSERT_EQ(e.size(), 7u);
    EXPECT_EQ(e[1].amp, -24);  // below -80 dB, raised to the second-to-last level
    EXPECT_EQ(e[0].amp, -30);
    // Built up in float by repeated addition because the times are compared exactly; multiplying
    // the step instead could differ in the last bit.
    float dt = 0.3f / 3;
    float t = 0.3f;
    for (int i = 4; i < 7; ++i) {
        t += dt;
        EXPECT_EQ(e[i].time, t) << i;
        EXPECT_EQ(e[i].freq, 330) << i;
        EXPECT_EQ(e[i].phase, 0) << i;
    }
    EXPECT_EQ(e[4].amp, -24);
    EXPECT_EQ(e[5].amp, -24);
    EXPECT_EQ(e[6].amp, -120);
    EXPECT_NE(text.find("--temp--> "), std::string::npos);
    expect_sound();
}

// Two points 0.5 s apart give a step of 0.5 s, so the new point lies at 1.0 s with the last
// frequency and log frequency. The second-to-last level of -30 dB is listed but not used for it: a
// single new point is also the final one and gets -120.
TEST_F(Structural, ExtendConsoleLines) {
    load({{bp(0, 300, -30), bp(0.5f, 310, -20)}});
    float lf0 = parray[0][0].logfreq, lf1 = parray[0][1].logfreq;
    console();
    dbp = 1;  // the per-item lines checked here print with debug printing (d) only
    extend3d(0, 1);
    const std::string text = console();
    // The refresh's own debug lines ("avg.f...") follow.
    EXPECT_EQ(text.substr(0, text.find("avg.f")), "EXTEND3d: Implementation in progress\n"
                         "Appending 1 new points to partial #0\n"
                         "1\t1\t3\t0.500000\n" +
                             format("2\t0.500000\t310.000000\t%f\t-30.000000\n\n", lf1) +
                             format("--temp--> 0.000000\t300.000000\t-30.000000\t%f\n", lf0) +
                             format("--temp--> 0.500000\t310.000000\t-20.000000\t%f\n", lf1) +
                             format("--temp--> 1.000000\t310.000000\t-120.000000\t%f\n", lf1));
}

// The entry line is printed before the arguments are checked, so it precedes each refusal.
TEST_F(Structural, ExtendRefusals) {
    struct Case {
        const char* name;
        int partial, count;
        const char* lines;  // after the entry line
    };
    const Case cases[] = {
        {"no such partial", 5, 3, "Critical Error: save your work,\nquit and relaunch the program\n"},
        {"negative partial", -1, 3, "Critical Error: save your work,\nquit and relaunch the program\n"},
        {"one point", 1, 3, "Extend needs a partial of at least two breakpoints\n"},
        {"zero points", 0, 0, "The number of new points must be at least 1\n"},
        {"negative count", 0, -4, "The number of new points must be at least 1\n"},
        {"too many", 0, kMaxExtendPoints + 1, "At most 100000 new points can be added at once\n"},
    };
    for (const auto& c : cases) {
        SetUp();
        load({steady(4, 0, 0.1f, 300), {bp(0.5f, 200)}});
        parray[0][2].selected = 1;
        extend3d(c.partial, c.count);
        EXPECT_EQ(console(), std::string("EXTEND3d: Implementation in progress\n") + c.lines) << c.name;
        EXPECT_EQ(partials, 2) << c.name;
        EXPECT_EQ(npoints[0], 4) << c.name;
        // A completed edit in the flat view would have cleared this mark; a refusal leaves the
        // selection alone.
        EXPECT_EQ(parray[0][2].selected, 1) << c.name;
    }
}

TEST_F(Structural, SideArraysGrowWithTheTable) {
    load({steady(6, 0, 0.1f, 300), steady(6, 0, 0.1f, 400)});
    // Exactly two records without spare room, so the split to three partials has to enlarge both
    // arrays before it writes the third.
    peval.assign(2, PartialEval{});
    xarray.assign(2, XEntry{});
    split3d(0, 2, 0, 3, 2);
    ASSERT_EQ(partials, 3);
    expect_sound();
    EXPECT_EQ(peval[2].start, parray[2][0].time);  // the averages reached the new partial
    EXPECT_EQ(numbOfCands, 3);
}

TEST_F(Structural, AnEditClearsTheSelectionInTheFlatView) {
    // Partial 0 has three points, so removing its point 2 deletes it and the marked partial moves
    // to index 0. The mark has to be cleared at the new place.
    load({steady(3, 0, 0.1f, 300), steady(6, 0, 0.1f, 400)});
    parray[1][0].selected = 1;
    peval[1].selected = 1;
    selected = 1;
    // Slots 0 and 1 hold the partial and breakpoint of register 1, slots 2 and 3 those of register
    // 2, and slot 4 the number of picks; -1 means no pick.
    foundSubscriptions[0] = 0;
    foundSubscriptions[1] = 2;
    foundSubscriptions[4] = 1;
    remove3d(0, 2, 0);  // the whole partial goes; the marked one moves down
    ASSERT_EQ(partials, 1);
    EXPECT_EQ(parray[0][0].selected, 0);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(foundSubscriptions[0], -1);
    // Also the record the table no longer uses, which the next appended partial would take over.
    for (const auto& e : peval) EXPECT_EQ(e.selected, 0);
}

// Outside the flat view the selection survives an edit: each partial's flag and the picks go with their partials.
TEST_F(Structural, OutsideTheFlatViewFlagsAndPicksFollowTheirPartials) {
    // A split hands the partial's flag to both pieces, and a join marks the result even if just
    // the later partial was marked. A removed partial takes its flag with it, and the others keep
    // theirs at their new index.
    struct Case {
        const char* name;
        int marked;       // the partial whose flag is set
        int picks[4];     // both registers before the edit
        void (*edit)();
        std::vector<float> freqs;  // the partials afterwards, by their first frequency
        std::vector<int> flags;
        // Picks are renumbered with their points. Splitting partial 1 between points 1 and 2 turns
        // pick (1, 2) into (3, 0), the start of the later piece. Joining puts three points in
        // front of the 500 Hz partial, so (2, 0) becomes (1, 3). A pick whose point is removed
        // becomes -1, -1, and one behind it counts down: (1, 3) to (1, 2).
        std::vector<int> after;    // both registers afterwards
    };
    // Partials of 300 Hz (3 points, 0..0.2 s), 400 Hz (4 points, 0..0.3 s) and 500 Hz (3 points, 1..1.2 s).
    const Case cases[] = {
        {"split", 1, {1, 2, 1, 1}, [] { split3d(1, 2, 1, 1, 2); },
         {300, 500, 400, 400}, {0, 0, 1, 1}, {3, 0, 2, 1}},
        {"join, the later one marked", 2, {0, 2, 2, 0}, [] { join3d(0, 2, 2, 0, 2); },
         {400, 300}, {0, 1}, {1, 2, 1, 3}},
        {"remove a breakpoint", 2, {1, 1, 1, 3}, [] { remove3d(1, 1, 0); },
         {300, 400, 500}, {0, 0, 1}, {-1, -1, 1, 2}},
        {"remove a partial", 2, {2, 0, 0, 1}, [] { remove3d(0, 2, 0); },
         {400, 500}, {0, 1}, {1, 0, -1, -1}},
        {"remove the selected", 2, {2, 0, 1, 0}, [] { remove3d(-1, -1, 1); },
         {300, 500}, {0, 1}, {1, 0, -1, -1}},
        {"extend", 0, {0, 1, 2, 2}, [] { extend3d(0, 2); },
         {400, 500, 300}, {0, 0, 1}, {2, 1, 1, 2}},
    };
    for (const auto& c : cases) {
        SetUp();
        // Undoes the fixture's flat view, in which the flags and picks would be cleared.
        flat = 0;
        load({steady(3, 0, 0.1f, 300), steady(4, 0, 0.1f, 400), steady(3, 1, 0.1f, 500)});
        peval[static_cast<std::size_t>(c.marked)].selected = 1;
        parray[1][0].selected = 1;  // what the multiple removal takes
        std::copy(c.picks, c.picks + 4, foundSubscriptions);
        foundSubscriptions[4] = 2;
        c.edit();
        ASSERT_EQ(partials, static_cast<int>(c.freqs.size())) << c.name;
        for (int i = 0; i < partials; ++i) {
            EXPECT_EQ(parray[i][0].freq, c.freqs[i]) << c.name << " partial " << i;
            EXPECT_EQ(peval[i].selected, c.flags[i]) << c.name << " partial " << i;
        }
        // Compares the four register slots; the number of picks in slot 4 is left out.
        EXPECT_EQ(std::vector<int>(foundSubscriptions, foundSubscriptions + 4), c.after) << c.name;
        expect_sound();
    }
}

}  // namespace
