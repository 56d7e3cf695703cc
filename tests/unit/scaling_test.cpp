// Time stretch, frequency exponent, level compander, mirrors, retrograde and reversal on tiny tables.
#include <gtest/gtest.h>

#include <cmath>

#include "edit/scaling.h"
#include "input/dialogue.h"
#include "edit_fixture.h"

namespace {

// Exercises the table-editing operations on a few breakpoints held in the global parray. A test
// loads its partials, marks breakpoints with a string of one 0 or 1 per breakpoint, calls the
// operation, then compares the console text and the fields left in the table. Because the
// operations edit that shared table in place, successive calls within a test build on each other's
// results. Reading console() also empties it, so text left unread would turn up in the next
// comparison.
struct Scaling : TableTest {
    static std::vector<float> field(int p, float Breakpoint::*f) {
        std::vector<float> v;
        for (const auto& b : parray[p]) v.push_back(b.*f);
        return v;
    }
    // The size assertion ends only this helper, which keeps the loop in bounds; the calling test
    // carries on. The tolerance grows with the value: at 800 Hz it is 0.0001 + 0.0008 = 0.0009.
    static void expect_near(const std::vector<float>& got, const std::vector<float>& want, const char* name) {
        ASSERT_EQ(got.size(), want.size()) << name;
        for (std::size_t j = 0; j < got.size(); ++j)
            EXPECT_NEAR(got[j], want[j], 1e-4 + 1e-6 * std::fabs(want[j])) << name << " [" << j << "]";
    }
};

TEST_F(Scaling, TimeStretchGrowsTheGapsThatBeginAtSelectedBreakpoints) {
    struct Case {
        const char* name;
        std::vector<std::string> flags;
        std::vector<std::vector<float>> times;
        float reft;
    };
    // Partial 0 at 0.5, 0.6, 0.8, 1.0; partial 1 at 1.0, 1.2.
    const Case cases[] = {
        {"everything selected", {"1111", "11"}, {{0.5f, 0.7f, 1.1f, 1.5f}, {1.5f, 1.9f}}, 0.5f},
        {"only the last two", {"0011", "00"}, {{0.5f, 0.6f, 0.8f, 1.2f}, {1.0f, 1.2f}}, 0.8f},
        {"a middle stretch moves the rest along", {"0110", "00"}, {{0.5f, 0.6f, 1.0f, 1.4f}, {1.0f, 1.2f}}, 0.6f},
        {"a lone first breakpoint", {"0000", "10"}, {{0.5f, 0.6f, 0.8f, 1.0f}, {1.0f, 1.4f}}, 1.0f},
    };
    for (const auto& c : cases) {
        // The previous case has already stretched the table, so each one starts again from a fresh
        // fixture.
        SetUp();
        load({{bp(0.5f, 100), bp(0.6f, 100), bp(0.8f, 100), bp(1.0f, 100)}, {bp(1.0f, 200), bp(1.2f, 200)}});
        for (int p = 0; p < 2; ++p) set_flags(p, c.flags[p]);
        newscale(2, 1, 1);
        EXPECT_EQ(console(), format("Reference time = %f\n", c.reft)) << c.name;
        EXPECT_EQ(newscale_reft, c.reft) << c.name;
        for (int p = 0; p < 2; ++p) {
            expect_near(field(p, &Breakpoint::time), c.times[p], c.name);
            // A partial counts as selected as soon as one of its breakpoints is, so 0011 gives 1
            // and 00 gives 0.
            EXPECT_EQ(peval[p].selected, c.flags[p].find('1') != std::string::npos ? 1 : 0) << c.name;
        }
        EXPECT_STREQ(check_table(), "");
    }
}

// Within a run, a frequency f becomes hm * (f / hm)^exponent and a level moves to mean + |compand|
// * (level - mean). Exponent 2 takes 100 Hz to 58.33 Hz; compand -2 takes -10 dB to -23.33 + 2 *
// 13.33 = 3.33 dB.
TEST_F(Scaling, ExponentAndCompanderWorkAroundEachRunsMean) {
    struct Case {
        const char* name;
        float stretch, exponent, compand;
        std::vector<float> freqs, amps;
        std::string printed;
    };
    // One partial 100, 400, 200 Hz at -10, -40, -20 dB followed by an unselected 800 Hz point; harmonic mean of
    // the run 3 / (1/100 + 1/400 + 1/200) = 171.43 Hz, mean level -23.33 dB.
    const float hm = 3.0f / (0.01f + 0.0025f + 0.005f);
    const Case cases[] = {
        {"exponent 0 flattens to the harmonic mean", 1, 0, 1, {hm, hm, hm, 800}, {-10, -40, -20, -60}, ""},
        {"compand 0 flattens to the mean level", 1, 1, 0, {100, 400, 200, 800}, {-70.f / 3, -70.f / 3, -70.f / 3, -60}, ""},
        {"exponent 2 doubles the deviations in pitch", 1, 2, 1,
         {hm * (100 / hm) * (100 / hm), hm * (400 / hm) * (400 / hm), hm * (200 / hm) * (200 / hm), 800},
         {-10, -40, -20, -60}, ""},
        {"the sign of compand is ignored", 1, 1, -2, {100, 400, 200, 800},
         {-70.f / 3 + 2 * (-10 + 70.f / 3), -70.f / 3 + 2 * (-40 + 70.f / 3), -70.f / 3 + 2 * (-20 + 70.f / 3), -60}, ""},
        {"a negative stretch is not done, the exponent is", -2, 0, 1, {hm, hm, hm, 800}, {-10, -40, -20, -60},
         "Not implemented yet...\n"},
        {"below 0.1 nothing is done", 0.05f, 0, 0, {100, 400, 200, 800}, {-10, -40, -20, -60},
         "Time-stretch must be > 0.1\n"},
    };
    for (const auto& c : cases) {
        SetUp();
        load({{bp(0, 100, -10), bp(1, 400, -40), bp(2, 200, -20), bp(3, 800, -60)}});
        set_flags(0, "1110");
        newscale(c.stretch, c.exponent, c.compand);
        EXPECT_EQ(console(), c.printed) << c.name;
        expect_near(field(0, &Breakpoint::freq), c.freqs, c.name);
        expect_near(field(0, &Breakpoint::amp), c.amps, c.name);
        // Times stay put in every row: stretch 1 changes nothing, -2 skips only the stretch, and
        // 0.05 abandons the whole call, exponent and compander included.
        expect_near(field(0, &Breakpoint::time), {0, 1, 2, 3}, c.name);
    }
}

// A harmonic mean needs 1/f, so a single 0 Hz breakpoint leaves its whole run untouched, 200 and
// 300 Hz included. Other runs in the same call are still scaled: 100 and 200 Hz have mean 133.33,
// and exponent -1 takes 100 to 177.78.
TEST_F(Scaling, RunsWithoutAMeanKeepTheirFrequencies) {
    load({{bp(0, 0)}, {bp(0, 0), bp(1, 200), bp(2, 300)}, {bp(0, 100), bp(1, 200)}});
    set_flags(0, "1");
    set_flags(1, "111");
    set_flags(2, "11");
    newscale(1, -1, 1);
    EXPECT_EQ(parray[0][0].freq, 0);
    EXPECT_EQ(field(1, &Breakpoint::freq), (std::vector<float>{0, 200, 300}));
    float hm = 2 / (1.0f / 100 + 1.0f / 200);
    EXPECT_NEAR(parray[2][0].freq, hm * hm / 100, 1e-3);  // mirrored in pitch about the harmonic mean
    EXPECT_STREQ(check_table(), "");
}

TEST_F(Scaling, FrequencyMirror) {
    // Range 100..400 Hz; mirroring at the centre turns the selected range upside down.
    load({{bp(0, 100), bp(1, 150), bp(2, 400)}, steady(2, 0, 1, 250)});
    set_flags(0, "111");
    mirror3d(250);
    EXPECT_EQ(console(), "Mirroring frequencies @250.000000\n");
    expect_near(field(0, &Breakpoint::freq), {400, 350, 100}, "centre");
    EXPECT_EQ(field(1, &Breakpoint::freq), (std::vector<float>{250, 250}));
    mirror3d(250);
    expect_near(field(0, &Breakpoint::freq), {100, 150, 400}, "twice restores");

    // Off-centre: below M maps onto above, above onto below.
    mirror3d(200);
    // The 100 Hz below the mirror are spread over the 200 Hz above it, so 150 Hz, 50 below, lands
    // 100 above at 300.
    expect_near(field(0, &Breakpoint::freq), {400, 400 - 50 * 200.f / 100, 100}, "off centre");
    // Drops the messages of the last two mirror3d calls, which would otherwise spoil the first
    // comparison in the loop.
    console();
    struct Clamp {
        float asked, used;
    };
    // The limits lie 5 % inside the range: 100 * 1.05 = 105 and 400 * 0.95 = 380. Asking for an
    // end itself is also moved, since one side would then have no width to scale by. Mirroring
    // swaps the ends 100 and 400, so the same limits hold for all four calls.
    for (Clamp c : {Clamp{50, 105}, Clamp{100, 105}, Clamp{400, 380}, Clamp{1000, 380}}) {
        mirror3d(c.asked);
        EXPECT_EQ(console(), format("Closest acceptable mirror frequency = %f (Hz)\nMirroring frequencies @%f\n",
                                    c.used, c.used))
            << c.asked;
    }
    EXPECT_STREQ(check_table(), "");
}

TEST_F(Scaling, PitchMirror) {
    load({{bp(0, 100), bp(1, 400), bp(2, 200)}, {bp(0, 0), bp(1, 300)}});
    set_flags(0, "111");
    set_flags(1, "10");
    mirror_pitch(200);
    EXPECT_EQ(console(), "Mirroring pitch intervals @200.000000\n");
    // Each frequency becomes 200 * 200 / f, which keeps its interval from the mirror but turns its
    // direction: 100 goes to 400 and 200 stays.
    EXPECT_EQ(field(0, &Breakpoint::freq), (std::vector<float>{400, 100, 200}));
    EXPECT_EQ(parray[1][0].freq, 0);  // no interval to mirror
    mirror_pitch(200);
    EXPECT_EQ(field(0, &Breakpoint::freq), (std::vector<float>{100, 400, 200}));
    EXPECT_STREQ(check_table(), "");
}

TEST_F(Scaling, RetroExchangesEndForEndWithinEachRun) {
    std::vector<Breakpoint> p;
    for (int j = 0; j < 7; ++j) p.push_back(bp(0.1f * j, 100.0f * (j + 1), -1.0f * j, 0.5f * j));
    load({p});
    set_flags(0, "1111101");
    console();
    retro();
    // One line is printed per run, the last number going from 0 for breakpoints 0-4 to 1 for the
    // lone breakpoint 6, which changes places with itself.
    EXPECT_EQ(console(),
              "partials = 1\ni = 0\tj = 0\tk = 0\ni = 0\tj = 0\tk = 1\n");
    EXPECT_EQ(field(0, &Breakpoint::freq), (std::vector<float>{500, 400, 300, 200, 100, 600, 700}));
    EXPECT_EQ(field(0, &Breakpoint::amp), (std::vector<float>{-4, -3, -2, -1, 0, -5, -6}));
    // Only frequency and level trade places; times and phases stay in their slots, so time order
    // survives.
    for (int j = 0; j < 7; ++j) {
        EXPECT_FLOAT_EQ(parray[0][j].time, 0.1f * j);
        EXPECT_FLOAT_EQ(parray[0][j].phase, 0.5f * j);
    }
    EXPECT_EQ(flags(0), "1111101");
}

TEST_F(Scaling, ReverseTurnsWholePartialsBackwardsInTheirSpan) {
    load({{bp(1.0f, 100, -1), bp(1.2f, 200, -2), bp(2.0f, 300, -3)}, {bp(1.5f, 500), bp(3.0f, 600)},
          steady(2, 0, 1, 700)});
    set_flags(0, "111");
    console();
    reverse();
    EXPECT_EQ(console(), "partials = 3\nMINT = 1.000000\tMAXT = 2.000000\tTAU = 1.500000\ni = 0\tj = 0\tk = 0\n");
    // A time t becomes 2 * TAU - t and the breakpoints are stored in opposite order, keeping times
    // ascending: 1.2 turns into 3.0 - 1.2 = 1.8. The span covers selected partials only, so MAXT
    // is 2.0 despite the other partial ending at 3.0.
    expect_near(field(0, &Breakpoint::time), {1.0f, 1.8f, 2.0f}, "time");
    EXPECT_EQ(field(0, &Breakpoint::freq), (std::vector<float>{300, 200, 100}));
    EXPECT_EQ(field(0, &Breakpoint::amp), (std::vector<float>{-3, -2, -1}));

    // Two partials reverse together: their order in time is mirrored around the middle of their span.
    set_flags(1, "11");
    reverse();
    expect_near(field(0, &Breakpoint::time), {2.0f, 2.2f, 3.0f}, "pair");  // TAU = 2
    expect_near(field(1, &Breakpoint::time), {1.0f, 2.5f}, "pair");
    EXPECT_EQ(field(1, &Breakpoint::freq), (std::vector<float>{600, 500}));
    EXPECT_EQ(field(2, &Breakpoint::time), (std::vector<float>{0, 1}));
    // Both partials now start elsewhere, at 2.0 and 1.0, so the times are refreshed before the
    // table is checked.
    time_refresh();
    EXPECT_STREQ(check_table(), "");
}

TEST_F(Scaling, ReverseRefusesPartsOfPartials) {
    load({steady(4, 1, 0.25f, 100)});
    // Two of four breakpoints do not make an entire partial, so the call must leave every time as
    // it was.
    set_flags(0, "1100");
    auto before = parray;
    console();
    reverse();
    EXPECT_EQ(console(), "partials = 1\nReverse can work only on selections\n\tmade of entire partials!\n");
    for (int j = 0; j < 4; ++j) EXPECT_EQ(parray[0][j].time, before[0][j].time);
}

TEST_F(Scaling, NumbersThatAreNotFiniteAreRefused) {
    load({steady(3, 0, 0.1f, 100)});
    set_flags(0, "111");
    // The stretch of 2 is valid by itself, but the bad exponent rejects the whole call, so the
    // times must not double. NaN fails every ordered comparison, so a range test alone need not
    // catch it.
    newscale(2, NAN, 1);
    mirror3d(INFINITY);
    mirror_pitch(NAN);
    EXPECT_EQ(console(), "Bad value for scale: nan\nBad value for mirror frequency: inf\n"
                         "Bad value for mirror frequency: nan\n");
    EXPECT_EQ(field(0, &Breakpoint::time), (std::vector<float>{0, 0.1f, 0.2f}));
}

}  // namespace
