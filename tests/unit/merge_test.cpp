// Merge of two selected partials: refusals, the inside and overlap placements, unresolvable and same-start cases.
#include <gtest/gtest.h>

#include <cmath>

#include "edit/merge.h"
#include "edit_fixture.h"

namespace {

struct Merge : TableTest {
    void SetUp() override {
        TableTest::SetUp();
        flat = 1;
        bps = 1;
    }
    static void mark(int p) { parray[static_cast<std::size_t>(p)][0].selected = 1; }
    static std::vector<std::vector<Breakpoint>> snapshot() { return parray; }
    static bool same(const std::vector<std::vector<Breakpoint>>& a) {
        if (a.size() != parray.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i].size() != parray[i].size()) return false;
            for (std::size_t j = 0; j < a[i].size(); ++j)
                if (a[i][j].time != parray[i][j].time || a[i][j].freq != parray[i][j].freq ||
                    a[i][j].amp != parray[i][j].amp || a[i][j].selected != parray[i][j].selected)
                    return false;
        }
        return true;
    }
};

TEST_F(Merge, RefusalsLeaveTheTableAndSelection) {
    struct Case {
        const char* name;
        std::vector<int> marked;
        const char* text;
    };
    const Case cases[] = {
        {"none", {}, "MERGE\nInsufficient selection: Merge needs two selected partials that overlap in time\n"},
        {"one", {1}, "MERGE\nInsufficient selection: Merge needs two selected partials that overlap in time\n"},
        {"three", {0, 1, 3}, "MERGE\nInvalid selection: Merge needs two selected partials that overlap in time, not "
                             "three or more\n"},
    };
    for (const auto& c : cases) {
        SetUp();
        load({steady(4, 1, 0.1f, 100), steady(4, 1, 0.1f, 200), steady(4, 1, 0.1f, 300), steady(4, 1, 0.1f, 400)});
        for (int p : c.marked) mark(p);
        selected = 1;
        auto before = snapshot();
        merge3d();
        EXPECT_EQ(console(), c.text) << c.name;
        EXPECT_TRUE(same(before)) << c.name;
        EXPECT_EQ(selected, 1) << c.name;
    }
}

TEST_F(Merge, OutsideTheFlatViewTheMergedPartialStaysSelected) {
    // One (index 2) lies inside Two (index 0) and leaves; the marked one was One, the partial between moves down.
    flat = 0;
    load({steady(10, 1.0f, 0.1f, 440), steady(3, 0, 0.1f, 99), steady(4, 1.3f, 0.1f, 440)});
    mark(0);
    mark(2);
    peval[2].selected = 1;
    foundSubscriptions[0] = 1, foundSubscriptions[1] = 2;  // a pick on the partial that moves down
    foundSubscriptions[2] = 2, foundSubscriptions[3] = 0;  // and one on the partial that leaves
    foundSubscriptions[4] = 2;
    merge3d();
    ASSERT_EQ(partials, 2);
    EXPECT_EQ(npoints[0], 10);
    EXPECT_EQ(peval[0].selected, 1);
    EXPECT_EQ(peval[1].selected, 0);
    EXPECT_EQ(peval[2].selected, 0);  // the freed slot
    EXPECT_EQ(std::vector<int>(foundSubscriptions, foundSubscriptions + 4), (std::vector<int>{1, 2, -1, -1}));
}

TEST_F(Merge, ShortPartialInsideALongerOne) {
    // Partial 0 spans 1.0..1.9 s, partial 1 lies over 1.3..1.6 s at the same spacing.
    load({steady(10, 1.0f, 0.1f, 440), steady(4, 1.3f, 0.1f, 440), steady(3, 0, 0.1f, 99)});
    mark(0);
    mark(1);
    console();
    dbp = 1;  // the per-item lines checked here print with debug printing (d) only
    merge3d();
    std::string text = console();
    EXPECT_EQ(text.rfind("MERGE\nOne: 1\tTwo: 0\n1: 1.300000\t1.600000\n0: 1.000000\t1.900000\n"
                         "Common: 1.300000\t1.600000\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("Mean time = 0.085714\nnpone = 4;\tnptwo = 4\n1.300000\t440.000000\t-13.979"),
              std::string::npos)
        << text;
    ASSERT_EQ(partials, 2);
    EXPECT_EQ(parray[1][0].freq, 99);  // the last partial moved down into the removed slot
    const auto& p = parray[0];
    ASSERT_EQ(p.size(), 10u);
    float sum = static_cast<float>(amp2db(2 * db2amp(-20)));  // two equal phasors in phase
    for (int j = 3; j <= 6; ++j) {
        EXPECT_NEAR(p[j].amp, sum, 1e-4) << j;
        EXPECT_EQ(p[j].freq, 440) << j;
        EXPECT_EQ(p[j].selected, 0) << j;
    }
    EXPECT_EQ(p[2].amp, -20);
    EXPECT_EQ(p[7].amp, -20);
    EXPECT_STREQ(check_table(), "");
}

TEST_F(Merge, OverlapAtTheEndOfTheEarlierPartial) {
    // Partial 1 (One) runs 1.0..1.5 s, partial 0 (Two) 1.3..1.9 s: three breakpoints overlap.
    load({steady(7, 1.3f, 0.1f, 500, -30), steady(6, 1.0f, 0.1f, 500, -30)});
    mark(0);
    mark(1);
    merge3d();
    EXPECT_NE(console().find("npone = 3;\tnptwo = 3\n"), std::string::npos);
    ASSERT_EQ(partials, 1);
    const auto& p = parray[0];  // One's slot, one place lower
    ASSERT_EQ(p.size(), 10u);
    for (int j = 0; j < 10; ++j) EXPECT_NEAR(p[j].time, 1.0f + 0.1f * static_cast<float>(j), 1e-5) << j;
    EXPECT_EQ(p[0].amp, -30);
    EXPECT_GT(p[4].amp, -30);  // merged
    EXPECT_EQ(p[9].amp, -30);
    EXPECT_STREQ(check_table(), "");
}

TEST_F(Merge, OverlapWithTheLaterPartialOnTop) {
    // One (partial 1) starts later this time: the result takes Two's slot.
    load({steady(6, 1.0f, 0.1f, 500), steady(7, 1.3f, 0.1f, 500)});
    mark(0);
    mark(1);
    merge3d();
    ASSERT_EQ(partials, 1);
    EXPECT_EQ(npoints[0], 10);
    EXPECT_STREQ(check_table(), "");
}

TEST_F(Merge, UnmatchedOverlapCannotBeResolved) {
    load({steady(5, 1.0f, 0.1f, 300), steady(4, 1.0f, 0.3f, 300)});
    mark(0);
    mark(1);
    auto before = snapshot();
    merge3d();
    std::string text = console();
    EXPECT_EQ(text.substr(text.rfind("Can't")), "Can't resolve merge: the breakpoints of the two partials do not pair "
                                                "up one to one where they overlap\n")
        << text;
    EXPECT_TRUE(same(before));
}

TEST_F(Merge, SameStartWithNeitherInsideChangesNothing) {
    load({steady(5, 1.0f, 0.1f, 300), steady(5, 1.0f, 0.1f, 300)});
    mark(0);
    mark(1);
    auto before = snapshot();
    merge3d();
    std::string text = console();
    EXPECT_EQ(text.find("Can't resolve merge"), std::string::npos);
    EXPECT_NE(text.find("npone = 5;\tnptwo = 5\n"), std::string::npos);
    EXPECT_TRUE(same(before));
}

TEST_F(Merge, EarlyBreakpointsKeepTheBaseFrequencyWhereTheCorrectionFails) {
    struct Case {
        const char* name;
        float start, freq_short, phase_long, phase_short;
    };
    const Case cases[] = {
        // The correction divides by the merged time.
        {"at time 0", 0, 220, 1.0f, 2.5f},
        // 1.5 rad over 10 ms would take 150 Hz off 100 Hz.
        {"below 0 Hz just after 0", 0.01f, 100, 0, 3.0f},
    };
    for (const auto& c : cases) {
        SetUp();
        auto a = steady(6, c.start, 0.1f, c.start > 0 ? 100 : 200);
        a[0].phase = c.phase_long;
        auto s = steady(3, c.start, 0.1f, c.freq_short);
        s[0].phase = c.phase_short;
        // The short partial lies at the start of the long one: the merged first breakpoint sits at the start.
        load({a, s});
        mark(0);
        mark(1);
        merge3d();
        ASSERT_EQ(partials, 1) << c.name;
        EXPECT_EQ(parray[0][0].time, c.start) << c.name;
        EXPECT_EQ(parray[0][0].freq, a[0].freq) << c.name;  // F0: Two's first, since One matched from its start
        EXPECT_TRUE(std::isfinite(parray[0][1].freq)) << c.name;
        EXPECT_GT(minfreq, 0) << c.name;
        EXPECT_STREQ(check_table(), "") << c.name;
    }
}

TEST_F(Merge, AResultOutOfTimeOrderIsRefused) {
    // Partial 1 (Two) lies inside partial 0's span but only three of its four points match; placing its
    // remainder after partial 0's end would run backwards in time.
    load({steady(11, 1.0f, 0.1f, 400), {bp(1.3f, 400), bp(1.4f, 400), bp(1.5f, 400), bp(1.52f, 400)}});
    mark(0);
    mark(1);
    auto before = snapshot();
    merge3d();
    std::string text = console();
    EXPECT_NE(text.find("npone = 3;\tnptwo = 3\n"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.rfind("Can't")),
              "Can't resolve merge: the merged partial's breakpoints would not be in time order\n")
        << text;
    EXPECT_TRUE(same(before));
}

}  // namespace
