// The partial table's conversions and recompute operations.
#include <algorithm>
#include <cmath>
#include <limits>

#include "test_support.h"

using Table = ConsoleTest;

// Levels have a floor of -140 dB, which is 10^(-140 / 20) = 1e-7 as an amplitude. Zero and
// negative amplitudes map to the floor instead of reaching the logarithm, and -200 dB converts to
// the same 1e-7 as -140.
TEST(Levels, DecibelConversions) {
    EXPECT_DOUBLE_EQ(amp2db(1.0), 0.0);
    EXPECT_DOUBLE_EQ(amp2db(0.0), -140.0);
    EXPECT_DOUBLE_EQ(amp2db(-0.5), -140.0);
    EXPECT_NEAR(amp2db(0.5), -6.0206, 1e-4);
    EXPECT_FLOAT_EQ(db2amp(0), 1.0f);
    EXPECT_FLOAT_EQ(db2amp(-200), 1e-7f);
    EXPECT_FLOAT_EQ(db2amp(-140), 1e-7f);
    EXPECT_NEAR(db2amp(-6), 0.501187f, 1e-6);
}

TEST(Phase, ContinuationWrapsOnce) {
    // 6.0 rad and a cycle fraction of 0.9: 6.0 / 2pi + 0.9 = 1.855, minus 1, gives 0.855 * 2pi.
    Breakpoint prev{0, 0.9f, 0, 6.0f, 0, 0};
    EXPECT_NEAR(continue_phase(prev, 1.0f), 5.371, 1e-3);
    // Whole cycles drop out: 2.25 cycles from phase 0 leave a quarter turn.
    Breakpoint b{0, 225, 0, 0, 0, 0};
    EXPECT_NEAR(continue_phase(b, 0.01f), kTwoPi / 4, 1e-4);
}

// The earliest time, -0.5 s, is moved to 0, and the same 0.5 s is added in both partials so that
// they stay aligned: the last point goes from 1.0 to 1.5 s. The intervals keep their length, so
// their mean is still 1 s.
TEST_F(Table, NegativeStartShiftsEveryTime) {
    make_table({{{-0.5f, 100, -10}, {0.5f, 110, -10}}, {{0.0f, 200, -10}, {1.0f, 210, -10}}});
    recompute_times();
    EXPECT_FLOAT_EQ(sndstart, 0);
    EXPECT_FLOAT_EQ(sndlen, 1.5f);
    EXPECT_FLOAT_EQ(parray[0][0].time, 0);
    EXPECT_FLOAT_EQ(parray[1][1].time, 1.5f);
    EXPECT_FLOAT_EQ(meant, 1.0f);
}

// The lower bound drops from 27.5 to 27 Hz while the upper one keeps its fraction. The log
// frequency is log2(f / minfreq) / logmaxfreq, so the lowest point ends slightly above 0 and the
// highest at 1.
TEST_F(Table, PitchRangeTruncatesTheLowestFrequency) {
    make_table({{{0, 27.5f, -10}, {1, 30, -10}}, {{0, 440, -10}, {1, 880.5f, -10}}});
    recompute_all_pitch();
    EXPECT_FLOAT_EQ(minfreq, 27);
    EXPECT_FLOAT_EQ(maxfreq, 880.5f);
    EXPECT_FLOAT_EQ(peval[1].meanfreq, 660.25f);
    EXPECT_NEAR(logmaxfreq, std::log2(880.5 / 27), 1e-4);
    refresh_logfreq();
    EXPECT_GT(parray[0][0].logfreq, 0);
    EXPECT_FLOAT_EQ(parray[1][1].logfreq, 1);
}

// Below 1 Hz the lowest frequency is kept exact, not truncated to 0 Hz (which made the log range infinite), and
// a tiny one does not overflow the ratios; the log axis then runs from it to the highest frequency.
TEST_F(Table, ALowestFrequencyBelowOneHertzKeepsTheLogAxisFinite) {
    const struct {
        float lowest, minfreq, fspan;
    } cases[] = {
        {27.5f, 27.0f, 880.0f / 27.0f},  // from 1 Hz up: whole hertz, as before
        {1.5f, 1.0f, 880.0f},
        {0.5f, 0.5f, 1760.0f},
        {1e-37f, 1e-37f, std::numeric_limits<float>::max()},  // the ratio saturates
    };
    for (const auto& c : cases) {
        SetUp();
        make_table({{{0, c.lowest, -10}, {1, 440, -10}}, {{0, 880, -10}, {1, 880, -10}}});
        // The range is set by hand because global_parameters works from it, whereas
        // recompute_all_pitch below derives it from the breakpoints.
        minfreq = c.lowest;
        maxfreq = 880;
        ASSERT_EQ(global_parameters(), 0);
        // Checked before the recompute as well, since both steps calculate the log range.
        EXPECT_TRUE(std::isfinite(logmaxfreq) && std::isfinite(fspan)) << c.lowest;
        recompute_all_pitch();
        refresh_logfreq();
        EXPECT_FLOAT_EQ(minfreq, c.minfreq) << c.lowest;
        // For 1e-37 the ratio 880 / 1e-37 is about 8.8e39, beyond the largest float of about
        // 3.4e38, so it is held at that maximum. Its logarithm, near 133, still fits, and
        // logmaxfreq must have the true value rather than one taken from the limited ratio.
        EXPECT_FLOAT_EQ(fspan, c.fspan) << c.lowest;
        EXPECT_NEAR(logmaxfreq, std::log2(880.0 / c.minfreq), 1e-4) << c.lowest;
        EXPECT_NEAR(parray[0][0].logfreq, std::log2(c.lowest / c.minfreq) / logmaxfreq, 1e-6) << c.lowest;
        EXPECT_NEAR(parray[1][0].logfreq, 1.0f, 1e-6) << c.lowest;
        EXPECT_STREQ(check_table(), "") << c.lowest;
    }
}

// With equal bounds the log range is log2(440 / 440) = 0, and dividing by it would give 0 / 0.
TEST_F(Table, OneFrequencyGivesLogFrequencyZeroNotNaN) {
    make_table({{{0, 440, -10}, {1, 440, -10}}});
    maxfreq = 440;
    minfreq = 440;
    ASSERT_EQ(global_parameters(), 0);
    recompute_all_pitch();
    refresh_logfreq();
    EXPECT_EQ(parray[0][0].logfreq, 0);
    EXPECT_STREQ(check_table(), "");
}

// Partials of one point have no intervals, so the mean must not be divided by their count of 0.
// Both steps that calculate it are tried.
TEST_F(Table, SinglePointPartialsGiveZeroMeanInterval) {
    make_table({{{0.5f, 440, -10}}, {{0.7f, 220, -10}}});
    minfreq = 220;
    maxfreq = 440;
    ASSERT_EQ(global_parameters(), 0);
    EXPECT_EQ(meant, 0);
    recompute_times();
    EXPECT_EQ(meant, 0);
    // The start is the earliest time of the two partials; a positive start is not shifted to 0.
    EXPECT_FLOAT_EQ(sndstart, 0.5f);
}

TEST_F(Table, GlobalParametersReportsTheRanges) {
    make_table({{{0, 100, -10}, {0.5f, 200, -20}, {1, 400, -30}}});
    minfreq = 100;
    maxfreq = 400;
    maxamp = -10;
    ASSERT_EQ(global_parameters(), 0);
    EXPECT_EQ(printed(),
              "snd. start = 0.000000\tsnd.length =   1.000\n"
              "max. freq. =   400.00\tmin. freq. =   100.00\n"
              "max. amp.  =  -10.000 dB\n"
              "Mean time interval between points = 0.500000\n");
    // 200 Hz lies halfway between 100 and 400 Hz on the log axis: log2(200 / 100) / log2(400 /
    // 100) = 1 / 2.
    EXPECT_FLOAT_EQ(parray[0][1].logfreq, 0.5f);
    EXPECT_FLOAT_EQ(logmaxfreq, 2.0f);
}

// No table is made here. The refusal comes back as -1, so ending the program is left to the
// caller.
TEST_F(Table, EmptyTableIsRefused) {
    EXPECT_EQ(global_parameters(), -1);
    EXPECT_EQ(printed(), "No valid partials to import: quitting program\n");
}

TEST_F(Table, PhasesRenewOnlyWhereSomethingIsSelected) {
    make_table({{{0, 100, -10}, {0.0025f, 100, -10}}, {{0, 100, -10}, {0.0025f, 100, -10}}});
    // 3.0 stands for a phase that was not continued: 100 Hz over 0.0025 s is a quarter cycle, so a
    // renewal gives a quarter turn instead.
    parray[0][1].phase = 3.0f;
    parray[1][1].phase = 3.0f;
    recompute_all_phase();
    EXPECT_FLOAT_EQ(parray[0][1].phase, 3.0f);
    // One selected point is enough to renew the partial it belongs to, here through a mark on
    // point 0 and a change at point 1. Partial 0 has no selected point and keeps its 3.0.
    parray[1][0].selected = 1;
    recompute_all_phase();
    EXPECT_FLOAT_EQ(parray[0][1].phase, 3.0f);
    EXPECT_NEAR(parray[1][1].phase, kTwoPi / 4, 1e-4);
}

TEST_F(Table, ImportSanityRemovesEmptyPartialsInOrder) {
    make_table({{{0, 100, -10}}, {{0, 200, -10}}, {{0, 300, -10}}, {{0, 400, -10}}, {{0, 500, -10}}});
    // The count and the points are emptied together, so the two agree on which partials have
    // nothing in them.
    npoints[1] = 0;
    parray[1].clear();
    npoints[3] = 0;
    parray[3].clear();
    check_import_sanity();
    ASSERT_EQ(partials, 3);
    EXPECT_FLOAT_EQ(parray[0][0].freq, 100);
    EXPECT_FLOAT_EQ(parray[1][0].freq, 300);
    EXPECT_FLOAT_EQ(parray[2][0].freq, 500);
    // The messages show the work going from the top down, which keeps the lower indices valid:
    // removing 3 first leaves partial 1 where it was.
    EXPECT_EQ(printed(),
              "Corrupt partial[3] with 0 points\nCorrupt partial[1] with 0 points\nAll corrupt partials removed\n");
    EXPECT_STREQ(check_table(), "");
}

// The even indices stay: of five partials 0, 2 and 4 remain, of four 0 and 2, and a single one is
// kept.
TEST_F(Table, KeepEverySecondPartial) {
    dbp = 1;  // the per-item lines checked here print with debug printing (d) only
    struct Case {
        int count, kept;
    } cases[] = {{5, 3}, {1, 1}, {4, 2}};
    for (const auto& c : cases) {
        reset_table();
        parray.clear();
        for (int i = 0; i < c.count; ++i) parray.push_back({Breakpoint{float(i), 100.0f * (i + 1), -10, 0, 0, 0}});
        partials = c.count;
        // The per-partial arrays are longer than the table by the spare entries, which gives an
        // appended partial a record to take over.
        npoints.assign(partials + kSpareEntries, 1);
        xarray.assign(partials + kSpareEntries, XEntry{});
        allocate_side_arrays();
        averages(partials);
        EXPECT_EQ(func1(), 0);
        ASSERT_EQ(partials, c.kept) << c.count;
        for (int k = 0; k < partials; ++k) EXPECT_FLOAT_EQ(parray[k][0].freq, 100.0f * (2 * k + 1));
        EXPECT_STREQ(check_table(), "");
    }
    // Entry 1 shows the time 2.0 of the partial that had index 2, so the line is printed with the
    // new numbering.
    EXPECT_NE(printed().find("[1]: 2.000000\n"), std::string::npos);
}

// Five partials of 1, 2, 3, 1 and 2 breakpoints tagged 10..14 by their load-time index, partials 0 and 2 marked
// selected, picks on breakpoint 0 of partial 3 (register 1) and breakpoint 1 of partial 1 (register 2).
static void tagged_table() {
    make_table({{{0, 100, -10}},
                {{0, 200, -10}, {1, 200, -10}},
                {{0, 300, -10}, {1, 300, -10}, {2, 300, -10}},
                {{0, 400, -10}},
                {{0, 500, -10}, {1, 500, -10}}});
    // The tag travels with the record, so after a reshaping it tells which partial a slot now
    // holds.
    for (int i = 0; i < partials; ++i) xarray[i] = XEntry{10 + i, 0};
    peval[0].selected = peval[2].selected = 1;
    int picks[5] = {3, 0, 1, 1, 2};
    std::copy(picks, picks + 5, foundSubscriptions);
}

// Each way of reshaping must move points, counts, flags, tags and picks together. Erasing partial
// 1 turns the pick on partial 3 into one on 2 and clears the one on 1. Moving partial 1 to the end
// keeps its pick, now on partial 4.
TEST_F(Table, ReshapingCarriesRecordsAndPicks) {
    struct Case {
        const char* name;
        void (*reshape)();
        std::vector<int> tags;
        std::vector<int> flags;
        std::vector<int> picks;  // both registers
    };
    const Case cases[] = {
        {"erase one", [] { erase_partial(2); }, {10, 11, 13, 14}, {1, 0, 0, 0}, {2, 0, 1, 1}},
        {"erase a picked one", [] { erase_partial(1); }, {10, 12, 13, 14}, {1, 1, 0, 0}, {2, 0, -1, -1}},
        {"erase several", [] { erase_partials({1, 0, 0, 1, 0}); }, {11, 12, 14}, {0, 1, 0}, {-1, -1, 0, 1}},
        {"erase none", [] { erase_partials({0, 0, 0, 0, 0}); }, {10, 11, 12, 13, 14}, {1, 0, 1, 0, 0}, {3, 0, 1, 1}},
        {"move to the end", [] { move_partial_to_end(1); }, {10, 12, 13, 14, 11}, {1, 1, 0, 0, 0}, {2, 0, 4, 1}},
        {"keep every second", [] { func1(); }, {10, 12, 14}, {1, 1, 0}, {-1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        SetUp();
        tagged_table();
        const std::vector<std::int32_t> counts = {1, 2, 3, 1, 2};
        c.reshape();
        ASSERT_EQ(partials, static_cast<int>(c.tags.size())) << c.name;
        EXPECT_STREQ(check_table(), "") << c.name;
        for (int i = 0; i < partials; ++i) {
            EXPECT_EQ(xarray[i].index, c.tags[i]) << c.name << " partial " << i;
            EXPECT_EQ(peval[i].selected, c.flags[i]) << c.name << " partial " << i;
            // The tag leads back to the original partial: tag 12 was index 2, with 3 breakpoints
            // and 12 - 9 = 3 times 100 Hz.
            EXPECT_EQ(npoints[i], counts[static_cast<std::size_t>(c.tags[i] - 10)]) << c.name << " partial " << i;
            EXPECT_FLOAT_EQ(parray[i][0].freq, 100.0f * static_cast<float>(c.tags[i] - 9)) << c.name;
        }
        // The slots freed at the end are blank, ready for a partial appended later.
        for (int i = partials; i < 5; ++i) {
            EXPECT_EQ(peval[i].selected, 0) << c.name << " slot " << i;
            EXPECT_EQ(npoints[i], 0) << c.name << " slot " << i;
            EXPECT_EQ(xarray[i].index, 0) << c.name << " slot " << i;
        }
        EXPECT_EQ(std::vector<int>(foundSubscriptions, foundSubscriptions + 4), c.picks) << c.name;
        // The number of picks stays at 2 even where a register was cleared.
        EXPECT_EQ(foundSubscriptions[4], 2) << c.name;
    }
}

TEST_F(Table, AnAppendedPartialArrivesUnselected) {
    tagged_table();
    peval[5].selected = 1;  // a record left marked in the spare entries
    foundSubscriptions[0] = 5;  // and a register naming the slot the partial takes
    // Called without records, the append has to blank the slot it takes: the leftover flag and the
    // register pointing at index 5 would otherwise pass to the new partial.
    append_partial({Breakpoint{0, 600, -10, 0, 0, 1}});
    ASSERT_EQ(partials, 6);
    EXPECT_EQ(peval[5].selected, 0);
    EXPECT_EQ(xarray[5].index, -1);  // read from no file
    EXPECT_EQ(foundSubscriptions[0], -1);
    EXPECT_EQ(foundSubscriptions[1], -1);
    EXPECT_EQ(foundSubscriptions[2], 1);  // the other register keeps its pick
    // Carried records arrive as they were.
    append_partial({Breakpoint{0, 700, -10, 0, 0, 0}}, records_of(2));
    // Partial 2 was marked and tagged 12, and its records are copied to the new slot, flag
    // included.
    EXPECT_EQ(peval[6].selected, 1);
    EXPECT_EQ(xarray[6].index, 12);
    EXPECT_STREQ(check_table(), "");
}

// The time comes from breakpoint b of partial 0, the value from partial 1 at that time. At 0.5 s,
// halfway from 0.4 to 0.6, the result is 200 Hz; at 1.0 s it is 300 + 200 * 0.4 / 1.4 = 357.14.
// Outside partial 1 its nearest end value holds: 100 Hz at 0 s and 500 Hz at 3 s.
TEST_F(Table, InterpolationOnAnotherPartial) {
    make_table({{{0.0f, 0, 0}, {0.5f, 0, 0}, {1.0f, 0, 0}, {3.0f, 0, 0}},
                {{0.4f, 100, -20}, {0.6f, 300, -20}, {2.0f, 500, 0}}});
    struct Case {
        int b;
        float freq;
    } cases[] = {{0, 100}, {1, 200}, {2, 357.1429f}, {3, 500}};
    for (const auto& c : cases) EXPECT_NEAR(linear_interpol(c.b, 0, 1), c.freq, 1e-3) << c.b;
    // This variant returns a linear amplitude, so -20 dB reads as 0.1 and 0 dB as 1.
    EXPECT_NEAR(linear_interpol_al(0, 0, 1), 0.1f, 1e-6);  // before the first breakpoint: -20 dB
    EXPECT_NEAR(linear_interpol_al(3, 0, 1), 1.0f, 1e-6);  // after the last: 0 dB
    EXPECT_NEAR(linear_interpol_al(1, 0, 1), 0.1f, 1e-6);  // between two -20 dB points
    EXPECT_EQ(linear_interpol(9, 0, 1), 0);                // out-of-range indices read nothing
    EXPECT_EQ(linear_interpol(0, 0, 7), 0);
}

// Indices are partial and breakpoint, followed by time, frequency and level; an empty line closes
// the listing of the partial.
TEST_F(Table, ListingByReference) {
    make_table({{{0, 100, -10}, {1, 200, -20}}});
    print_by_ref();
    EXPECT_EQ(printed(), "[0][0]\t 0.000000\t100.000000\t-10.000000\n[0][1]\t 1.000000\t200.000000\t-20.000000\n\n");
}
