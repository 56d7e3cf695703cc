// Fades, gain, constant and gliding transposition and the time shift on tiny tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "edit/level_pitch_time.h"
#include "input/dialogue.h"
#include "edit_fixture.h"

namespace {

// Applies fade, gain, pitch, va_pitch and timesh to tables of a few breakpoints and compares the
// resulting levels, frequencies and times with values worked out by hand. Flag strings choose the
// breakpoints, one character each; '?' stands for a flag that is neither 0 nor 1, which the
// operations treat differently. Where an edit affects derived values such as maxfreq, logmaxfreq,
// meanfreq or sndlen, those are checked too, and an empty text from check_table() means it found
// no fault. Loops over cases call SetUp() again before loading the next table.
struct LevelPitchTime : TableTest {
    static std::vector<float> amps(int p) {
        std::vector<float> v;
        for (const auto& b : parray[p]) v.push_back(b.amp);
        return v;
    }
    static std::vector<float> times(int p) {
        std::vector<float> v;
        for (const auto& b : parray[p]) v.push_back(b.time);
        return v;
    }
};

TEST_F(LevelPitchTime, FadesRampEachRunOverItsBreakpoints) {
    struct Case {
        const char* name;
        // 1 fades in, from -96 dB up to no change; 0 fades out, the other way round.
        int in;
        std::string flags;
        std::vector<float> amps;  // from 0 dB
    };
    // A run of n breakpoints is ramped in equal steps of 96 / (n - 1) dB: 24 for five, 48 for
    // three, 96 for two. A run of one has no step and stays unchanged. In "1?100" the '?' counts
    // as part of the run, giving three points at 0, -48 and -96.
    const Case cases[] = {
        {"fade-in of five", 1, "11111", {-96, -72, -48, -24, 0}},
        {"fade-out of five", 0, "11111", {0, -24, -48, -72, -96}},
        {"two runs, each its own ramp", 1, "1110111", {-96, -48, 0, 0, -96, -48, 0}},
        {"two runs faded out", 0, "1101110", {0, -96, 0, 0, -48, -96, 0}},
        {"a run of one breakpoint is left", 1, "0100010", {0, 0, 0, 0, 0, 0, 0}},
        {"a flag other than 1 goes on with a run", 0, "1?100", {0, -48, -96, 0, 0}},
        {"but does not start one", 1, "?0?00", {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SetUp();
        load({steady(static_cast<int>(c.flags.size()), 0, 0.1f, 200, 0)});
        set_flags(0, c.flags);
        fade(c.in);
        EXPECT_EQ(amps(0), c.amps) << c.name;
        // The selection survives the edit, so a second command can work on the same breakpoints.
        EXPECT_EQ(flags(0), c.flags) << c.name;
        EXPECT_STREQ(check_table(), "");
    }
}

// The ramp is an offset, not a target level: the first breakpoint goes from -10 to -106 and then
// to -202, while the last, with offset 0, stays at -10.
TEST_F(LevelPitchTime, FadeIsAddedToWhatIsThere) {
    load({steady(3, 0, 0.1f, 200, -10)});
    set_flags(0, "111");
    fade(1);
    fade(1);
    EXPECT_EQ(amps(0), (std::vector<float>{-202, -106, -10}));
}

TEST_F(LevelPitchTime, GainChangesExactlyTheSelectedAmplitudes) {
    load({steady(4, 0, 0.1f, 200, -20), steady(3, 0, 0.1f, 300, -30)});
    // Gain wants a flag of exactly 1, so the '?' breakpoint keeps its -20 dB, unlike in a fade,
    // where it would continue the run. Partial 1 gets no flags and must not move.
    set_flags(0, "01?1");
    gain(-6);
    EXPECT_EQ(amps(0), (std::vector<float>{-20, -26, -20, -26}));
    EXPECT_EQ(amps(1), (std::vector<float>{-30, -30, -30}));
    EXPECT_EQ(console(), "");
}

TEST_F(LevelPitchTime, NumbersThatAreNotFiniteAreRefused) {
    load({steady(3, 0.5f, 0.1f, 200, -20)});
    set_flags(0, "111");
    // The whole partial is selected, so a value let through would show in each breakpoint; the
    // refusal has to come before anything is written.
    gain(std::numeric_limits<float>::infinity());
    timesh(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(console(), "Bad value for gain: inf\nBad value for time shift: nan\n");
    EXPECT_EQ(amps(0), (std::vector<float>{-20, -20, -20}));
    EXPECT_EQ(times(0), (std::vector<float>{0.5f, 0.6f, 0.7f}));
}

TEST_F(LevelPitchTime, TranspositionRaisesMaxfreqWithTheHighestBreakpoint) {
    load({{bp(0, 100), bp(0.1f, 250), bp(0.2f, 300)}, steady(3, 0, 0.1f, 200)});
    ASSERT_EQ(maxfreq, 300);
    set_flags(0, "001");
    // Only the 300 Hz breakpoint moves, to 600, so the top of the range rises while minfreq stays
    // at 100. The logarithmic span follows as log2(600 / 100).
    pitch(2);
    EXPECT_EQ(parray[0][2].freq, 600);
    EXPECT_EQ(maxfreq, 600);
    EXPECT_EQ(minfreq, 100);
    EXPECT_FLOAT_EQ(logmaxfreq, std::log2(6.0f));
    // A refresh afterwards must arrive at the same maximum the transposition already set.
    pitch_refresh();
    EXPECT_EQ(maxfreq, 600);
}

TEST_F(LevelPitchTime, TranspositionMovesEverySelectedFrequencyByTheFactor) {
    // The highest breakpoint comes last in the table; nothing is flattened against the old maximum before it.
    for (float factor : {2.0f, 0.25f}) {
        SetUp();
        load({{bp(0, 100), bp(0.1f, 300), bp(0.2f, 350)}, steady(2, 0, 0.1f, 400)});
        set_flags(0, "111");
        set_flags(1, "11");
        // Both factors are powers of two, so the products are exact in float and can be compared
        // with EXPECT_EQ. With everything selected both ends of the range move: 100 to 400 Hz
        // becomes 200 to 800, or 25 to 100.
        pitch(factor);
        EXPECT_EQ(parray[0][0].freq, 100 * factor);
        EXPECT_EQ(parray[0][1].freq, 300 * factor);
        EXPECT_EQ(parray[0][2].freq, 350 * factor);
        EXPECT_EQ(parray[1][1].freq, 400 * factor);
        EXPECT_EQ(minfreq, 100 * factor);
        EXPECT_EQ(maxfreq, 400 * factor);
    }
}

TEST_F(LevelPitchTime, GlidingTranspositionFollowsTimeWithinEachRun) {
    // One partial glides and the others each hold a case that must not: a run of fewer than three
    // points, or a run without duration, where elapsed time over duration would be 0 / 0.
    load({{bp(1, 100), bp(2, 100), bp(3, 100)}, {bp(1, 300), bp(2, 300)}, {bp(1, 500), bp(1, 500), bp(1, 500)},
          {bp(0, 200), bp(1.5f, 200), bp(2, 200), bp(3, 200), bp(4, 200)}});
    set_flags(0, "111");
    set_flags(1, "11");   // two points: no glide
    set_flags(2, "111");  // one instant: no glide, no NaN
    set_flags(3, "01?11");  // a flag other than 1 breaks the run into pieces of one and two
    va_pitch(2);
    EXPECT_EQ(parray[0][0].freq, 100);
    // The exponent grows linearly with time: at 2 s, halfway from 1 to 3 s, the factor is 2^0.5,
    // giving about 141.42 Hz. The first point keeps its frequency and the last gets the whole
    // factor.
    EXPECT_FLOAT_EQ(parray[0][1].freq, 100 * std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(parray[0][2].freq, 200);
    EXPECT_EQ(parray[1][1].freq, 300);
    EXPECT_EQ(parray[2][2].freq, 500);
    for (const auto& b : parray[3]) EXPECT_EQ(b.freq, 200);
    EXPECT_FLOAT_EQ(maxfreq, 500);
    // The mean is recomputed from the new frequencies: (100 + 141.42 + 200) / 3, about 147.14 Hz.
    EXPECT_FLOAT_EQ(peval[0].meanfreq, (100 + 100 * std::sqrt(2.0f) + 200) / 3);
    EXPECT_STREQ(check_table(), "");
}

TEST_F(LevelPitchTime, GlidingTranspositionListsItsCandidates) {
    verbose = 1;
    dbp = 1;
    load({{bp(1, 100), bp(2, 100), bp(3, 100)}});
    set_flags(0, "111");
    // Throws away whatever loading printed with verbose on, so that the text read below comes from
    // va_pitch alone.
    console();
    va_pitch(2);
    std::string text = console();
    // Compares the header exactly, up to the first "TANFR"; of the lines per breakpoint only the
    // opening ones are looked for, at elapsed time 0.
    EXPECT_EQ(text.substr(0, text.find("TANFR")),
              "Time-varying pitch shift:\nnumber of candidates: 1\n"
              "cands[0] @[0]: 0-->2 (1.000000-->3.000000 sec.) @100.000000Hz\n");
    EXPECT_NE(text.find("TANFR = 2.000000x/s\nt = 0.000000 dur = 2.000000 t/dur = 0.000000\n"), std::string::npos);
}

TEST_F(LevelPitchTime, TimeShift) {
    struct Case {
        const char* name;
        std::vector<std::vector<Breakpoint>> table;
        std::vector<std::string> flags;
        // The shift asked for; when a limit cuts it, the value really applied appears in the
        // printed text.
        float shift;
        std::string printed;
        std::vector<std::vector<float>> times;
    };
    // Two limits hold for negative shifts. A run at the start of a partial may go back to time 0,
    // so -0.5 becomes -0.2 for a start at 0.2 s. After an unselected breakpoint it may take half
    // the gap: from 0.1 to 0.5 s that is 0.2, and 0.5 lands on 0.3. Positive shifts carry the
    // unselected tail along, 1.5 to 2.5 s, which keeps the times in order.
    const Case cases[] = {
        {"negative shift stops at time 0",
         {steady(3, 0.2f, 0.1f, 100), steady(3, 1, 0.1f, 200)},
         {"111", "000"},
         -0.5f,
         "Closest acceptable time shift value: -0.200000 sec.\nTIME SHIFTING by -0.200000\n",
         {{0, 0.1f, 0.2f}, {1, 1.1f, 1.2f}}},
        {"negative shift halves the gap to an unselected predecessor",
         {{bp(0.1f, 100), bp(0.5f, 100), bp(0.6f, 100)}},
         {"011"},
         -1,
         "Closest acceptable time shift value: -0.200000 sec.\nTIME SHIFTING by -0.200000\n",
         {{0.1f, 0.3f, 0.4f}}},
        {"a shift within the limits is kept",
         {{bp(0.1f, 100), bp(0.5f, 100), bp(0.6f, 100)}},
         {"011"},
         -0.1f,
         "TIME SHIFTING by -0.100000\n",
         {{0.1f, 0.4f, 0.5f}}},
        {"+1 s moves the rest of the partial along",
         {steady(5, 0, 0.5f, 100), steady(2, 0, 0.5f, 200)},
         {"01100", "00"},
         1,
         "TIME SHIFTING by 1.000000\n",
         {{0, 1.5f, 2, 2.5f, 3}, {0, 0.5f}}},
        {"zero does nothing", {steady(2, 0.5f, 0.5f, 100)}, {"11"}, 0, "", {{0.5f, 1}}},
    };
    for (const auto& c : cases) {
        SetUp();
        load(c.table);
        for (int p = 0; p < partials; ++p) set_flags(p, c.flags[p]);
        timesh(c.shift);
        EXPECT_EQ(console(), c.printed) << c.name;
        for (int p = 0; p < partials; ++p) {
            auto t = times(p);
            // Fatal on purpose: the loop below indexes the expected times by the length of the
            // actual ones.
            ASSERT_EQ(t.size(), c.times[p].size());
            for (std::size_t j = 0; j < t.size(); ++j) EXPECT_NEAR(t[j], c.times[p][j], 1e-6) << c.name << " " << p;
        }
        EXPECT_STREQ(check_table(), "") << c.name;
    }
}

TEST_F(LevelPitchTime, TimeShiftRecomputesTheTimeRange) {
    load({steady(3, 0.5f, 0.5f, 100)});
    set_flags(0, "001");
    // Moves the last breakpoint from 1.5 to 3.5 s, past the old end of the sound, so sndlen must
    // grow with it.
    timesh(2);
    EXPECT_EQ(sndlen, 3.5f);
}

}  // namespace
