// Direct manipulation: dragging picked and selected breakpoints, nudging a pick, harmonize and envelope follow,
// and the amplitude steps.
#include <gtest/gtest.h>

#include <cmath>

#include "edit/direct.h"
#include "edit/harmonize.h"
#include "edit/levels.h"
#include "edit_fixture.h"
#include "view/view_state.h"

namespace {

struct Direct : TableTest {
    void SetUp() override {
        TableTest::SetUp();
        reset_view_state();
        editing();
    }
    static void pick(int p, int b) {
        foundSubscriptions[2] = foundSubscriptions[0];
        foundSubscriptions[3] = foundSubscriptions[1];
        foundSubscriptions[0] = p;
        foundSubscriptions[1] = b;
        foundSubscriptions[4] = std::min(foundSubscriptions[4] + 1, 2);
        found = 1;
        directSelect = 1;
    }
    // One drag step that moves times by dt seconds and (linear axis) frequencies by df Hz: the plot x of a time
    // step is dt * 1.011 / end, the plot y of a frequency step df / maxfreq.
    static void drag_picked(float dt, float df) {
        move_picked_breakpoints(dt * 1.011f / sndlen, 0, df / maxfreq, 0);
    }
    static void drag_selected(float dt, float df) {
        move_selected_breakpoints(dt * 1.011f / sndlen, 0, df / maxfreq, 0);
    }
    static Breakpoint& at(int p, int b) { return parray[static_cast<std::size_t>(p)][static_cast<std::size_t>(b)]; }
};

// Partial 0: 1000 Hz, breakpoints every 0.1 s from 0 to 1 s; partial 1: 2000 Hz over the same times.
struct PickedDrag : Direct {
    void SetUp() override {
        Direct::SetUp();
        load({steady(11, 0, 0.1f, 1000), steady(11, 0, 0.1f, 2000)});
        X = 1;
        Y = 1;
        pick(0, 5);
    }
};

TEST_F(PickedDrag, StopsShortOfTheNeighbourInTime) {
    for (int i = 0; i < 200; ++i) drag_picked(0.001f, 0);
    EXPECT_NEAR(at(0, 5).time, 0.6f - kNeighbourGap, 0.0011f);
    EXPECT_LE(at(0, 5).time, 0.6f - kNeighbourGap + 1e-6f);
    // One long step past the neighbour is not made at all.
    SetUp();
    drag_picked(0.3f, 0);
    EXPECT_FLOAT_EQ(at(0, 5).time, 0.5f);
    drag_picked(-0.3f, 0);
    EXPECT_FLOAT_EQ(at(0, 5).time, 0.5f);
}

TEST_F(PickedDrag, FrequencyStaysWithinOneHertzAnd22050) {
    drag_picked(0, 50000);
    EXPECT_FLOAT_EQ(at(0, 5).freq, kMaxDragFreq);
    EXPECT_FLOAT_EQ(maxfreq, kMaxDragFreq);
    drag_picked(0, -100000);
    EXPECT_FLOAT_EQ(at(0, 5).freq, kMinDragFreq);
    EXPECT_FLOAT_EQ(minfreq, kMinDragFreq);
    EXPECT_FLOAT_EQ(at(0, 5).logfreq, 0);
    EXPECT_FLOAT_EQ(at(1, 0).logfreq, 1);
}

TEST_F(PickedDrag, ShiftDirectionsChooseWhatMoves) {
    struct Case {
        int x, y;
        float time, freq;
    } cases[] = {{1, 1, 0.55f, 1100}, {0, 1, 0.5f, 1100}, {1, 0, 0.55f, 1000}};
    for (const Case& c : cases) {
        SetUp();
        X = static_cast<std::int16_t>(c.x);
        Y = static_cast<std::int16_t>(c.y);
        drag_picked(0.05f, 100);
        EXPECT_NEAR(at(0, 5).time, c.time, 1e-5) << c.x << c.y;
        EXPECT_NEAR(at(0, 5).freq, c.freq, 0.01) << c.x << c.y;
    }
}

TEST_F(PickedDrag, TwoPicksMoveTogetherInTimeOrder) {
    pick(0, 2);
    // Register 1 the later breakpoint, as when the later one was clicked last.
    std::swap(foundSubscriptions[0], foundSubscriptions[2]);
    std::swap(foundSubscriptions[1], foundSubscriptions[3]);
    drag_picked(0.05f, 10);
    EXPECT_EQ(foundSubscriptions[1], 2);  // put in time order: register 1 the earlier
    EXPECT_EQ(foundSubscriptions[3], 5);
    EXPECT_NEAR(at(0, 2).time, 0.25f, 1e-5);
    EXPECT_NEAR(at(0, 5).time, 0.55f, 1e-5);
    EXPECT_NEAR(at(0, 2).freq, 1010, 0.01);
    EXPECT_NEAR(at(0, 5).freq, 1010, 0.01);
}

TEST_F(PickedDrag, NothingOutsideEditingMode) {
    bps = 0;
    drag_picked(0.05f, 100);
    EXPECT_FLOAT_EQ(at(0, 5).freq, 1000);
}

TEST_F(Direct, LogarithmicAxisWritesTheFrequencyBackFromTheMovedLogFrequency) {
    load({steady(5, 0, 0.25f, 100), steady(5, 0, 0.25f, 1600), {bp(0.1f, 400), bp(0.6f, 400)}});
    logpos = 1;
    Y = 1;
    pick(2, 0);
    ASSERT_FLOAT_EQ(at(2, 0).logfreq, 0.5f);  // log2(400 / 100) / log2(1600 / 100)
    move_picked_breakpoints(0, 0, 0.75f, 0.5f);  // a quarter of the axis up: 2^(0.75 * 4) * 100 Hz
    EXPECT_NEAR(at(2, 0).freq, 800, 0.01);
    EXPECT_NEAR(at(2, 0).logfreq, 0.75f, 1e-6);
    move_picked_breakpoints(0, 0, 0, 20);  // would go below 1 Hz: not made
    EXPECT_NEAR(at(2, 0).freq, 800, 0.01);
}

// Partial 0 at 1000 Hz and partial 1 at 21000 Hz, both selected; partial 2 at 500 Hz unselected.
struct GroupDrag : Direct {
    void SetUp() override {
        Direct::SetUp();
        load({steady(5, 0, 0.25f, 1000), steady(5, 0, 0.25f, 21000), steady(5, 0, 0.25f, 500)});
        set_flags(0, "11111");
        set_flags(1, "11111");
        Y = 1;
    }
};

TEST_F(GroupDrag, MovesEverySelectedBreakpoint) {
    drag_selected(0, 500);
    for (int j = 0; j < 5; ++j) {
        EXPECT_NEAR(at(0, j).freq, 1500, 0.01);
        EXPECT_NEAR(at(1, j).freq, 21500, 0.01);
        EXPECT_FLOAT_EQ(at(2, j).freq, 500);
    }
}

TEST_F(GroupDrag, StopsPartWayAtTheFrequencyLimits) {
    drag_selected(0, 1500);  // 21000 + 1500 would pass 22050: partial 0 has moved, partial 1 has not
    EXPECT_NEAR(at(0, 4).freq, 2500, 0.01);
    EXPECT_FLOAT_EQ(at(1, 0).freq, 21000);
    EXPECT_FLOAT_EQ(at(1, 4).freq, 21000);
    set_flags(0, "00000");
    set_flags(2, "00111");
    drag_selected(0, -600);  // partial 2 would reach 0 Hz; partial 1, earlier in the table, has already moved
    EXPECT_NEAR(at(1, 0).freq, 20400, 0.01);
    EXPECT_FLOAT_EQ(at(2, 2).freq, 500);
}

TEST_F(GroupDrag, TimesKeepAscendingInAPartlySelectedPartial) {
    X = 1;
    set_flags(0, "11000");
    set_flags(1, "00000");
    drag_selected(0.3f, 0);  // breakpoints 0 and 1 would pass breakpoint 2 at 0.5 s: no time moves
    EXPECT_FLOAT_EQ(at(0, 1).time, 0.25f);
    drag_selected(0.1f, 0);  // clear of it: the selected run moves
    EXPECT_NEAR(at(0, 1).time, 0.35f, 1e-5);
    EXPECT_EQ(check_table(), std::string());
}

TEST_F(Direct, NudgeMovesASinglePickAndWidensTheRange) {
    load({steady(3, 0, 0.5f, 1000), steady(3, 0, 0.5f, 2000)});
    pick(1, 1);
    upfreq();
    EXPECT_FLOAT_EQ(at(1, 1).freq, 2000 * kNudgeFactor);
    EXPECT_FLOAT_EQ(maxfreq, 2000 * kNudgeFactor);
    EXPECT_FLOAT_EQ(at(1, 1).logfreq, 1);
    downfreq();
    EXPECT_NEAR(at(1, 1).freq, 2000, 0.001);
    pick(0, 0);  // two picks: nudges do nothing
    upfreq();
    EXPECT_FLOAT_EQ(at(0, 0).freq, 1000);
}

// Source partial 0 at 100 Hz, picked twice; target partial 1 swinging 200 / 220 Hz, selected by a sweep.
struct Harmonize : Direct {
    void SetUp() override {
        Direct::SetUp();
        std::vector<Breakpoint> target;
        for (int i = 0; i < 8; ++i) target.push_back(bp(0.1f * static_cast<float>(i), i % 2 ? 220.0f : 200.0f));
        load({steady(10, 0, 0.1f, 100), target});
        pick(0, 1);
        pick(0, 6);
        set_flags(1, "11111111");
        peval[1].selected = 1;
        selected = 1;
        sweepSelect = 1;
    }
};

TEST_F(Harmonize, EachPressShrinksTheDeviationFromTheScaledSource) {
    for (int press = 1; press <= 3; ++press) {
        partialsHarmonize(-1);
        // The ratio of the means is 210 / 100: the ideal contour is 210 Hz, the deviation 10 Hz shrinks.
        const float dev = 10 * std::pow(kHarmonizeFactor, static_cast<float>(press));
        EXPECT_NEAR(at(1, 0).freq, 210 - dev, 1e-3) << press;
        EXPECT_NEAR(at(1, 1).freq, 210 + dev, 1e-3) << press;
    }
    EXPECT_FLOAT_EQ(peval[1].reffreq, 210);  // remembered from the first press
    EXPECT_FLOAT_EQ(peval[1].ratio, 2.1f);
    partialsHarmonize(1);  // warp grows it again
    EXPECT_NEAR(at(1, 1).freq, 210 + 10 * std::pow(kHarmonizeFactor, 3.0f) * kWarpFactor, 1e-3);
    EXPECT_EQ(console(), "");
}

TEST_F(Harmonize, RefusalsChangeNothing) {
    struct Case {
        const char* name;
        void (*setup)();
        const char* message;
    } cases[] = {
        {"one pick", [] { foundSubscriptions[4] = 1; }, "Harmonize: Select both breakpoints from the source partial\n"},
        {"picks on two partials", [] { foundSubscriptions[2] = 1; }, ""},
        {"no sweep", [] { sweepSelect = 0; }, "Harmonize: No target selected\n"},
        {"selected source", [] { parray[0][3].selected = 1; },
         "illegitimate selection: the source partial may hold no selected breakpoints\n"},
        {"contour view", [] { bps = 0; }, ""},
    };
    for (const Case& c : cases) {
        SetUp();
        c.setup();
        partialsHarmonize(-1);
        EXPECT_EQ(console(), c.message) << c.name;
        EXPECT_FLOAT_EQ(at(1, 1).freq, 220) << c.name;
    }
    SetUp();
    foundSubscriptions[4] = 1;
    partialsFollow2(-3);
    EXPECT_EQ(console(), "Follower: Select both breakpoints from the source partial\n");
}

TEST_F(Harmonize, ATargetOutsideTheSourceSpanIsLeftAlone) {
    for (auto& b : parray[1]) b.time += 5;
    recompute_times();
    partialsHarmonize(-1);
    EXPECT_FLOAT_EQ(at(1, 1).freq, 220);
    EXPECT_TRUE(std::isfinite(maxfreq));
}

TEST_F(Harmonize, FollowBlendsTheEnvelopeShapeTowardsTheSource) {
    at(1, 3).amp = -40;  // source steady at -20 dB; the target dips at breakpoint 3
    const float a0 = db2amp(-20), ak = db2amp(-40);
    partialsFollow2(-3);
    EXPECT_NEAR(db2amp(at(1, 3).amp), 0.98f * ak + 0.02f * a0, 1e-6);
    EXPECT_FLOAT_EQ(at(1, 0).amp, -20);  // the anchor keeps its level
    partialsFollow2(3);  // stray: away again
    EXPECT_LT(at(1, 3).amp, -39.0f);
}

// Amplitude steps on partial 0 (selected by a sweep) and a pick on partial 1 and on partial 0.
struct Steps : Direct {
    void SetUp() override {
        Direct::SetUp();
        load({steady(3, 0, 0.5f, 100, -30), steady(3, 0, 0.5f, 200, -30)});
        set_flags(0, "111");
        selected = sweepSelect = 1;
        pick(1, 1);
        pick(0, 2);
    }
};

TEST_F(Steps, SelectedAndPickedBreakpointsChangeOnce) {
    increment = 2;
    amp_step(+1);
    EXPECT_FLOAT_EQ(at(0, 0).amp, -28);
    EXPECT_FLOAT_EQ(at(0, 2).amp, -28);  // picked and selected: one step
    EXPECT_FLOAT_EQ(at(1, 1).amp, -28);  // picked only
    EXPECT_FLOAT_EQ(at(1, 0).amp, -30);
    EXPECT_FLOAT_EQ(maxamp, -28);
    EXPECT_EQ(method, 2);
    EXPECT_EQ(gShowMethod, 1);
    EXPECT_EQ(console(), "parray[0][2].amp = -28.000000\n");
    amp_step(-1);
    EXPECT_EQ(method, -2);
    EXPECT_FLOAT_EQ(at(1, 1).amp, -30);
}

TEST_F(Steps, AStepOfZeroAsksForOne) {
    amp_step(+1);
    EXPECT_FLOAT_EQ(at(0, 0).amp, -30);
    EXPECT_EQ(gShowMethod, 0);
    EXPECT_EQ(console(), "Amp: set the step value\nparray[0][2].amp = -30.000000\nAmp: set the step value\n");
}

TEST_F(Steps, CompressAndExpandBelowTheThreshold) {
    at(0, 0).amp = -100;
    compress_low_amps();
    EXPECT_FLOAT_EQ(at(0, 0).amp, -95);
    EXPECT_FLOAT_EQ(at(0, 1).amp, -30);
    EXPECT_FLOAT_EQ(minamp, -95);
    expand_low_amps();
    EXPECT_FLOAT_EQ(at(0, 0).amp, -97.5f);
    EXPECT_EQ(console(), "Compressed amplitudes below -90.00\nExpanded amplitudes below -90.00\n");
}

}  // namespace
