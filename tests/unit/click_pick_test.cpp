// The click pick: tolerances in time, the choice in frequency, and how the two pick registers fill.
#include <gtest/gtest.h>

#include "edit_fixture.h"
#include "view/pick.h"
#include "view/view_state.h"

namespace {

struct ClickPick : TableTest {
    // Partial 0 at 200 Hz, partial 1 at 400 Hz, breakpoints every 1/8 s from 0 to 1 s (times exact in binary).
    void SetUp() override {
        TableTest::SetUp();
        reset_view_state();
        load({steady(9, 0, 0.125f, 200), steady(9, 0, 0.125f, 400)});
    }
    // A click at time t and frequency f: press and release at the same window x.
    void click(float t, float f) {
        square[0] = square[2] = 100;
        findSingleBreakpoint(0, (t - sndstart) / (sndlen - sndstart), 0, f / maxfreq);
    }
    static std::vector<int> registers() {
        return {foundSubscriptions[0], foundSubscriptions[1], foundSubscriptions[2], foundSubscriptions[3],
                foundSubscriptions[4]};
    }
};

TEST_F(ClickPick, NearestBreakpointWithinBothTimeTolerances) {
    dbp = 1;  // the per-item lines checked here print with debug printing (d) only
    // Two per cent of the 1 s end time is 0.02 s; 0.45 mean steps is 0.45 * meant.
    struct Case {
        const char* name;
        float meant, t;
        bool picked;
    } cases[] = {
        {"inside both", 0.125f, 0.5f + 0.015f, true},
        {"beyond two per cent of the end", 0.125f, 0.5f + 0.025f, false},
        {"beyond 0.45 mean steps", 0.02f, 0.5f + 0.0095f, false},
        {"just within 0.45 mean steps", 0.02f, 0.5f + 0.0085f, true},
    };
    for (const Case& c : cases) {
        SetUp();
        dbp = 1;
        meant = c.meant;
        click(c.t, 210);
        if (c.picked) {
            EXPECT_EQ(registers(), (std::vector<int>{0, 4, -1, -1, 1})) << c.name;
            EXPECT_EQ(console(), "##FOUND: 0  4\n") << c.name;
            EXPECT_EQ(found, 1);
            EXPECT_EQ(directSelect, 1);
            EXPECT_EQ(numfound, 1);
        } else {
            EXPECT_EQ(registers(), (std::vector<int>{-1, -1, -1, -1, 0})) << c.name;
            EXPECT_EQ(console(), "") << c.name;
            EXPECT_EQ(directSelect, 0);
        }
    }
}

TEST_F(ClickPick, TiesGoToTheEarlierBreakpointAndTheLowerPartial) {
    // A third partial with two breakpoints close enough for both to be within the tolerances.
    append_partial({bp(0.5f, 300), bp(0.5f + 1.0f / 64, 300)});
    recompute_all_pitch();
    refresh_logfreq();
    click(0.5f + 1.0f / 128, 300);  // equally near both breakpoints in time, and 300 Hz exactly
    EXPECT_EQ(registers(), (std::vector<int>{2, 0, -1, -1, 1}));
    SetUp();
    click(0.5f, 300);  // 100 Hz from both partials: the lower index wins
    EXPECT_EQ(foundSubscriptions[0], 0);
}

TEST_F(ClickPick, LogarithmicAxisComparesLogFrequencies) {
    // On the logarithmic axis y is the normalised log-frequency: 0 at 200 Hz, 1 at 400 Hz. At y = 0.4 the
    // linear reading (160 Hz) would pick 200 Hz either way, so use 0.6, which is 240 Hz linearly but nearer 400 Hz
    // in log-frequency.
    logpos = 1;
    square[0] = square[2] = 10;
    findSingleBreakpoint(0, 0.5f, 0, 0.6f);
    EXPECT_EQ(foundSubscriptions[0], 1);
    findSingleBreakpoint(0, 0.5f, 0, 0.4f);
    EXPECT_EQ(foundSubscriptions[0], 0);
}

// Without debug printing a pick says nothing on the console: the window shows it.
TEST_F(ClickPick, APickPrintsNothingWithoutDebugPrinting) {
    click(0.5f, 200);
    click(0.25f, 400);
    EXPECT_EQ(registers(), (std::vector<int>{1, 2, 0, 4, 2}));
    EXPECT_EQ(console(), "");
}

TEST_F(ClickPick, RegistersFillNewestFirstAndTheSameBreakpointTwiceIsOnePick) {
    dbp = 1;  // the per-item lines checked here print with debug printing (d) only
    click(0.5f, 200);
    click(0.5f, 200);
    EXPECT_EQ(registers(), (std::vector<int>{0, 4, 0, 4, 1}));
    EXPECT_EQ(console(), "##FOUND: 0  4\n##FOUND: 0  4\n");
    click(0.25f, 400);
    EXPECT_EQ(registers(), (std::vector<int>{1, 2, 0, 4, 2}));
    EXPECT_EQ(console(), "##FOUND: 1  2\n##FOUN2: 0  4\n");
    click(0.75f, 400);
    EXPECT_EQ(registers(), (std::vector<int>{1, 6, 1, 2, 2}));
    EXPECT_EQ(numfound, 2);
    // A pick is no selection.
    EXPECT_EQ(flags(0), "000000000");
    EXPECT_EQ(flags(1), "000000000");
    EXPECT_EQ(selected, 0);
}

TEST_F(ClickPick, ADragIsNoClick) {
    square[0] = 100;
    square[2] = 101;
    findSingleBreakpoint(0, 0.5f, 0, 200 / maxfreq);
    EXPECT_EQ(foundSubscriptions[4], 0);
    EXPECT_EQ(console(), "");
}

}  // namespace
