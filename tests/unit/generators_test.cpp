// Replicate, arbitrary partials and artificial harmonics: new partials, their place, levels, flags and refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "edit/generators.h"
#include "edit_fixture.h"

namespace {

// Most tests here load the same three partials, run one generator and look for its output from
// index 3 on, since new partials are appended after the old ones. Tests that loop over cases call
// SetUp and two_sources again for each row, so a row never sees partials made by the one before
// it.
struct Generators : TableTest {
    void SetUp() override {
        TableTest::SetUp();
        editing();
    }
    // Partial 0: 5 points from 1 s at 200 Hz, its middle three selected; partial 1: 2 selected points at 300 Hz
    // (too short to be a source); partial 2: 4 points from 0.5 s at 500 Hz, all selected.
    void two_sources() {
        // The selected run of partial 0 spans 1.1 to 1.3 s and partial 2 spans 0.5 to 1.25 s, so
        // the run that comes first in the table is the later one in time. Tests of order and
        // placement rely on this.
        load({steady(5, 1, 0.1f, 200, -10), steady(2, 0, 0.5f, 300, -20), steady(4, 0.5f, 0.25f, 500, -30)});
        set_flags(0, "01110");
        set_flags(1, "11");
        set_flags(2, "1111");
        // Drops whatever loading printed, so the next console() call returns the generator's text
        // alone and can be compared whole.
        console();
    }
    static void expect_sound() { EXPECT_STREQ(check_table(), ""); }
    // Works in both directions: it fails if a breakpoint of a new partial is unmarked or if one of
    // an old partial is still marked. A flag of 2 counts as unmarked.
    static bool only_new_selected(int old) {
        for (int i = 0; i < partials; ++i)
            for (const auto& b : parray[i])
                if ((b.selected == 1) != (i >= old)) return false;
        return true;
    }
};

TEST_F(Generators, ReplicateDestinations) {
    struct Case {
        const char* text;
        bool refused;
        float paste;  // where the earlier source run (partial 2 at 0.5 s) starts in its copy
    };
    // The material ends at 1.4 s; mean spacing (0.4 + 0.5 + 0.75) / 8 = 0.20625 s.
    const float end = 1.4f + 1.65f / 8;
    // The end position is 1.4 + 0.20625 = 1.60625 s, reached both by "-1" and by a time past the
    // material such as "99". The text matters as well as the value: "0" is refused while "0.0"
    // pastes at the start. The paste field of refused rows is not read.
    const Case cases[] = {
        {"-1", false, end},      {"0", true, 0},    {"0.0", false, 0}, {"-0.5", true, 0}, {"abc", true, 0},
        {"0.75", false, 0.75f}, {"99", false, end}, {"nan", true, 0},  {"inf", true, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        two_sources();
        replicate_selections(c.text);
        std::string text = console();
        if (c.refused) {
            // The length line comes before the refusal, so it is expected even when the time is
            // bad, and the message quotes the text as typed.
            EXPECT_EQ(text, format("sndlen = 1.400000\nBad value for time: %s\n", c.text)) << c.text;
            EXPECT_EQ(partials, 3) << c.text;
            EXPECT_EQ(flags(2), "1111") << c.text;
            continue;
        }
        EXPECT_EQ(text, format("sndlen = 1.400000\nPaste replica @: %f secs.\n2 source candidates\n", c.paste)) << c.text;
        ASSERT_EQ(partials, 5) << c.text;
        // Run order is table order: partial 0's run first, then partial 2's; relative timing is kept.
        EXPECT_EQ(npoints[3], 3);
        EXPECT_EQ(npoints[4], 4);
        EXPECT_NEAR(parray[4][0].time, c.paste, 1e-6) << c.text;
        // The run of partial 0 starts at 1.1 s, 0.6 s after partial 2. Pasted at 0.75 s, the
        // copies therefore start at 0.75 and 1.35 s.
        EXPECT_NEAR(parray[3][0].time, c.paste + 0.6f, 1e-6) << c.text;
        EXPECT_EQ(parray[3][0].freq, 200);
        EXPECT_EQ(parray[3][0].amp, -10);
        EXPECT_EQ(parray[4][0].phase, 0);
        // A replica's first phase is 0, and the second must follow from it over the elapsed time.
        EXPECT_FLOAT_EQ(parray[4][1].phase, continue_phase(parray[4][0], parray[4][1].time));
        EXPECT_TRUE(only_new_selected(3)) << c.text;
        EXPECT_EQ(selected, 1);
        EXPECT_EQ(sweepSelect, 1);
        // The last copied breakpoint is partial 0's at 1.3 s, 0.8 s after the earliest source.
        // Pasting at 0.75 s lengthens the sound to 1.55 s, while pasting at 0 ends at 0.8 s and
        // leaves the old 1.4 s in force.
        EXPECT_NEAR(sndlen, std::max(1.4f, c.paste + 0.8f), 1e-6) << c.text;
        EXPECT_EQ(peval[4].start, parray[4][0].time);
        expect_sound();
    }
}

// Appending must reset the record a new partial takes over; otherwise a mark left in a spare
// record would make the new partial appear selected.
TEST_F(Generators, NewPartialsArriveWithFreshRecords) {
    two_sources();
    flat = 0;  // the old selection stays marked outside the flat view
    for (std::size_t i = 3; i < peval.size(); ++i) peval[i].selected = 1;  // a spare record left marked
    replicate_selections("2");
    ASSERT_EQ(partials, 5);
    EXPECT_EQ(peval[3].selected, 0);
    EXPECT_EQ(peval[4].selected, 0);
    EXPECT_EQ(flags(0), "01110");
    EXPECT_EQ(flags(3), "111");
    expect_sound();
}

TEST_F(Generators, ArbitraryPartials) {
    struct Case {
        const char* line;
        std::vector<float> ratios;
        std::vector<double> levels;  // dB relative to the source
    };
    // The first row has five numbers but gives two partials per run: the 1s and the repeated 2 add
    // none. Its levels are 1/9 and 1/16 of the source amplitude, about -19.1 and -24.1 dB. Values
    // of 0, 0.00005, nan, inf and 5 are likewise dropped without refusing the rest of the line. A
    // line with no decay letter keeps the source level.
    const Case cases[] = {
        {"2 1 1 3 2 q\n", {2, 3}, {20 * std::log10(1.0 / 9), 20 * std::log10(1.0 / 16)}},
        {"3/2 2\n", {1.5f, 2}, {0, 0}},
        {"etP5 -etP8 r\n", {1.4983071f, 0.5f}, {0, 20 * std::log10(2.0)}},
        {"2 3 e\n", {2, 3}, {0, -20 / std::log(10.0)}},
        {"2 3 1.5", {2, 3, 1.5f}, {0, 0, 0}},  // a line that arrived without its newline ends at its end
        {"0 0.00005 1 2\n", {2}, {0}},
        // The last word, unless a decay letter, is read as a ratio like the others, within two octaves.
        {"3/2 5\n", {1.5f}, {0}},
        {"2 3/2\n", {2, 1.5f}, {0, 0}},
        {"2 nan\n", {2}, {0}},
        {"2 inf\n", {2}, {0}},
    };
    for (const auto& c : cases) {
        SetUp();
        two_sources();
        arbitrary_partials(c.line);
        int k = static_cast<int>(c.ratios.size());
        ASSERT_EQ(partials, 3 + 2 * k) << c.line;
        for (int run = 0; run < 2; ++run)
            for (int l = 0; l < k; ++l) {
                const auto& src = parray[run == 0 ? 0 : 2];
                // All of one run's partials come before the next run's. With two ratios, run 0
                // fills indices 3 and 4 and run 1 fills 5 and 6.
                const auto& made = parray[3 + run * k + l];
                // Partial 0 is flagged "01110", so its copy begins at breakpoint 1 and has three
                // points; partial 2 is copied from its first.
                int first = run == 0 ? 1 : 0;
                ASSERT_EQ(made.size(), run == 0 ? 3u : 4u) << c.line;
                for (std::size_t j = 0; j < made.size(); ++j) {
                    EXPECT_EQ(made[j].time, src[first + j].time);
                    EXPECT_FLOAT_EQ(made[j].freq, src[first + j].freq * c.ratios[l]) << c.line << " " << l;
                    EXPECT_NEAR(made[j].amp, src[first + j].amp + c.levels[l], 1e-4) << c.line << " " << l;
                }
            }
        EXPECT_TRUE(only_new_selected(3)) << c.line;
        EXPECT_EQ(sweepSelect, 1);
        expect_sound();
    }
}

TEST_F(Generators, ArbitraryPartialsReport) {
    dbp = 1;  // the per-item lines checked here print with debug printing (d) only
    two_sources();
    arbitrary_partials("2 3\n");
    std::string text = console();
    // Only the text before the first npoints[0] is compared exactly; selected pieces of the rest
    // are searched for below. Two candidates with two ratios each make the 4 new partials, 7 in
    // all.
    EXPECT_EQ(text.substr(0, text.find("npoints[0]")),
              "len = 1\ti = 1\nlen = 1\ti = 1\nNew partials per candidate: 2\nAFAC = 1.000000\nAFAC = 1.000000\n\n"
              "2 source candidates\n"
              "Candidate [0]:\t ord_num =0\tfirst_point =1\tlast_point =3\n"
              "Candidate [1]:\t ord_num =2\tfirst_point =0\tlast_point =3\n"
              "2 source candidates\n2 new partials per candidate\nOld partials: 3\tNew partials: 4\n");
    EXPECT_NE(text.find("npoints[6] = 4\nm = 3\tnpoints[3] = 3\n"), std::string::npos);
    EXPECT_NE(text.find("OLD: 3\tGENERATED: 4\tNEW: 7\nm = 3\nl = 0\t r = 1\tafac = 1.000000\nm = 4\n"),
              std::string::npos);
}

TEST_F(Generators, ALongConsoleLineEndsSafely) {
    two_sources();
    // Fifty-nine copies of "2 " make 118 characters and "3/" brings the line to 120. The repeated
    // 2s count once, so each run gains two partials, at ratios 2 and 3.
    std::string line;
    while (line.size() < 118) line += "2 ";
    line += "3/";  // "3/2" cut off after 120 characters, without its newline: read as it stands, 3
    arbitrary_partials(line);
    EXPECT_EQ(partials, 3 + 2 * 2);
    expect_sound();
}

TEST_F(Generators, HarmonicsOnEveryDecayLaw) {
    struct Case {
        int number;
        char type;
        int order;
        char decay;
        std::vector<float> ratios;
        std::vector<double> factors;
    };
    const double j0 = 0.7651976866;  // J0(-1), the factor of entry 1
    // For type a the ratios are the whole numbers above the order divided by the order, so order 2
    // gives 3/2 and 4/2. The e, o and p rows expect to start at the second number of their kind
    // above the order: odd harmonics of order 3 are 7/3 and 9/3. The b row's factor is about
    // 0.146, or -16.7 dB, which puts the -30 dB source near -46.7 dB.
    const Case cases[] = {
        {3, 'a', 1, 'r', {2, 3, 4}, {1, 1.0 / 2, 1.0 / 3}},
        {3, 'a', 1, 'l', {2, 3, 4}, {1, 1.0 / 2, 1.0 / 3}},
        {2, 'a', 2, 'c', {1.5f, 2}, {1, 1}},
        {2, 'a', 1, 'q', {2, 3}, {1.0 / 4, 1.0 / 9}},
        {2, 'a', 1, 'e', {2, 3}, {1, std::exp(-1.0)}},
        {1, 'a', 2, 'b', {1.5f}, {j0 * j0 * 0.5 / 2}},
        {2, 'e', 2, 'c', {3, 4}, {1, 1}},
        {2, 'o', 3, 'c', {7.0f / 3, 9.0f / 3}, {1, 1}},
        {2, 'p', 1, 'c', {3, 5}, {1, 1}},
    };
    for (const auto& c : cases) {
        SetUp();
        two_sources();
        artificial_harmonics(c.number, c.type, c.order, c.decay);
        std::string name = format("%d %c %d %c", c.number, c.type, c.order, c.decay);
        ASSERT_EQ(partials, 3 + 2 * c.number) << name << console();
        for (int l = 0; l < c.number; ++l) {
            // The first run's harmonics take indices 3 to 2 + number, so this offset skips them.
            // With three harmonics the second run is at 6, 7 and 8.
            const auto& made = parray[3 + c.number + l];  // the second run's harmonics: partial 2, 500 Hz, -30 dB
            ASSERT_EQ(made.size(), 4u);
            EXPECT_FLOAT_EQ(made[0].freq, 500 * c.ratios[l]) << name << " " << l;
            EXPECT_NEAR(made[0].amp, -30 + 20 * std::log10(c.factors[l]), 1e-3) << name << " " << l;
            EXPECT_EQ(made[1].phase, 0) << name;
        }
        EXPECT_TRUE(only_new_selected(3)) << name;
        expect_sound();
    }
}

// Reciprocal decay gives factors 1, 1/2 and 1/3 on partial 0, so 200 Hz at -10 dB yields 400, 600
// and 800 Hz at about -10, -16.02 and -19.54 dB.
TEST_F(Generators, HarmonicsLevelsOfTheDocumentedExample) {
    two_sources();
    artificial_harmonics(3, 'a', 1, 'r');
    const double want[] = {0, -6.0206, -9.5424};
    for (int l = 0; l < 3; ++l) {
        EXPECT_FLOAT_EQ(parray[3 + l][0].freq, 200.0f * (l + 2));
        EXPECT_NEAR(parray[3 + l][0].amp - (-10), want[l], 1e-3);
    }
}

// The frequency is the source's times the ratio, then divided by the order, in that order of float operations.
TEST_F(Generators, HarmonicFrequencyMultipliesBeforeDividingByTheOrder) {
    load({steady(3, 0, 0.1f, 100)});
    // Three selected breakpoints are the shortest run that can serve as a source; two are too few.
    set_flags(0, "111");
    artificial_harmonics(1, 'a', 3, 'c');
    ASSERT_EQ(partials, 2);
    // Reading volatile operands keeps the compiler from folding these expressions in advance, so
    // each order of operations is carried out as written.
    volatile float f = 100, r = 4, o = 3;
    const float want = f * r / o;
    ASSERT_NE(want, f * (r / o));  // the two orders give different floats here
    EXPECT_EQ(parray[1][0].freq, want);
}

TEST_F(Generators, HarmonicsRefusals) {
    struct Case {
        int number;
        char type;
        int order;
        char decay;
        const char* message;
    };
    // The row with type q and order 0 expects the order message, so the order is judged before the
    // type. Order 37 is prime but still refused because it lies beyond the table. With order
    // 2147483647, adding the count of 3 would overflow an int, yet the limit message must still
    // appear.
    const Case cases[] = {
        {512, 'a', 1, 'c', "Maximum of 511 new harmonics exceeded!"},
        {0, 'a', 1, 'c', "The number of harmonics must be at least 1"},
        {-3, 'o', 1, 'c', "The number of harmonics must be at least 1"},
        {3, 'e', 3, 'c', "Source partial's order isn't an even number"},
        {3, 'o', 2, 'c', "Source partial's order isn't an odd number"},
        {3, 'p', 6, 'c', "Source partial's order isn't a prime number"},
        {3, 'x', 1, 'c', "Unknown harmonics type 'x': use a, e, o or p"},
        {3, 'q', 0, 'c', "Order must be a non-zero positive integer"},
        {3, 'a', 0, 'c', "Order must be a non-zero positive integer"},
        {3, 'a', -2, 'c', "Order must be a non-zero positive integer"},
        {3, 'p', 37, 'c', "Source partial's order is beyond the table of harmonic numbers"},
        {100, 'a', 1000, 'c', "Order and number of harmonics together may not exceed 1024"},
        {3, 'a', 2147483647, 'c', "Order and number of harmonics together may not exceed 1024"},
        {3, 'a', 1, 'z', "Invalid argument for f_decay (c, l, r, q, e, b)"},
    };
    for (const auto& c : cases) {
        SetUp();
        two_sources();
        artificial_harmonics(c.number, c.type, c.order, c.decay);
        std::string text = console();
        EXPECT_NE(text.find(std::string(c.message) + "\n"), std::string::npos) << c.message << "\n" << text;
        EXPECT_EQ(text.find("Old partials"), std::string::npos) << c.message;
        // A refusal leaves both the partials and the selection alone, unlike a valid request that
        // finds no source run, which clears the flags.
        EXPECT_EQ(partials, 3) << c.message;
        EXPECT_EQ(flags(0), "01110") << c.message;
    }
}

TEST_F(Generators, PrimeHarmonicsStayInsideTheTable) {
    struct Case {
        int number, order, per_run;
    };
    // The count obtained can differ from the count asked for: 50 primes from order 1 give 20 per
    // run, or 43 partials in all, and 5 from order 31 give 2.
    for (Case c : {Case{50, 1, 20}, Case{0, 1, 1}, Case{20, 17, 16}, Case{5, 31, 2}}) {
        SetUp();
        two_sources();
        artificial_harmonics(c.number, 'p', c.order, 'q');
        ASSERT_EQ(partials, 3 + 2 * c.per_run) << c.number << " " << c.order;
        // A ratio of zero read from outside the useful entries would show up here as a frequency
        // of 0.
        for (int i = 3; i < partials; ++i) EXPECT_GT(parray[i][0].freq, 0) << c.order;
        expect_sound();
    }
}

TEST_F(Generators, ManySourceRunsAreAllUsed) {
    // More runs than the 1024 a replica could once hold, and more than 32768 for the transposing generators.
    for (int runs : {1100, 33000}) {
        SetUp();
        std::vector<std::vector<Breakpoint>> ps(static_cast<std::size_t>(runs), steady(3, 0, 0.1f, 100));
        load(ps);
        for (int i = 0; i < partials; ++i) set_flags(i, "111");
        if (runs < 2000) replicate_selections("1");
        else arbitrary_partials("2\n");
        EXPECT_EQ(partials, 2 * runs);
        // The last partial comes from the last run, so its marks show that the selection also
        // reached the end of the table.
        EXPECT_EQ(flags(partials - 1), "111");
        expect_sound();
        console();
    }
}

// With only a two-point run the request itself is valid but makes nothing. The old flags are still
// cleared and both selection variables end at 1, as after a successful generation.
TEST_F(Generators, NoSourceRunStillReselects) {
    load({steady(2, 0, 0.1f, 100)});
    set_flags(0, "11");
    artificial_harmonics(3, 'a', 1, 'c');
    EXPECT_EQ(partials, 1);
    EXPECT_EQ(flags(0), "00");
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(sweepSelect, 1);
}

}  // namespace
