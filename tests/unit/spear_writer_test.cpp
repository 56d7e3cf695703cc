// The SPEAR partials-text exports: layout, amplitude reference, selection runs and the round trip.
#include <cmath>

#include "export_test_support.h"
#include "formats/spear_reader.h"
#include "formats/spear_writer.h"

using SpearExport = ExportTest;

namespace {
// Stops after "partials-count " so that each test can append its own count and the data.
const char* const kHeader = "par-text-partials-format\npoint-type time frequency amplitude\npartials-count ";
}

// The loudest breakpoint of the table (-10 dB) is written as 1.000, one at -16 dB as 0.501.
TEST_F(SpearExport, AllPartialsRelativeToTheLoudest) {
    // The last argument of the export is the reference level in dB. At -10, a point at -16 dB lies
    // 6 dB below it, 10^(-6/20) = 0.501; -30 dB gives 0.100, and -140 dB vanishes in the three
    // decimals.
    make_table({{{0, 100, -10}, {0.5f, 200, -16}}, {{0.25f, 300, -140}, {1, 310.5f, -30}}});
    const std::string name = path("all.txt");
    type(name + "\n");
    spear(0, 1, -10);
    EXPECT_EQ(printed(), "Lumentrove > Export all partials to SPEAR file\nEnter file name: \n"
                         "                 Lumentrove > done\n");
    EXPECT_EQ(slurp(name), std::string(kHeader) +
                               "2\npartials-data\n"
                               "0 2 0.000000 0.500000\n"
                               "    0.000\t  100.000\t    1.000\n"
                               "    0.500\t  200.000\t    0.501\n"
                               "1 2 0.250000 1.000000\n"
                               "    0.250\t  300.000\t    0.000\n"
                               "    1.000\t  310.500\t    0.100\n");
}

TEST_F(SpearExport, SelectionRuns) {
    make_table({{{0, 100, -10}, {0.1f, 110, -10}, {0.2f, 120, -10}, {0.3f, 130, -10}, {0.4f, 140, -10}},
                {{0, 200, -20}, {0.5f, 210, -20}, {1, 220, -20}}});
    // One run of selected points at the start of a partial and one at its end. Each is written as
    // a partial with its own point count and the run's first and last time, so the first line
    // reads 3 points from 0 to 0.2.
    select_flags(0, {1, 1, 1, 0, 0});
    select_flags(1, {0, 1, 1});
    const std::string name = path("sel.txt");
    type(name + "\n");
    spears(0, 1, -10);
    EXPECT_EQ(printed(), "Lumentrove > Export select partials to SPEAR file\nNumber of candidates: 2\n"
                         "Enter file name: \n                 "
                         "Lumentrove > done\n");
    // Unlike the export of all partials, this layout has a blank line after each partial and one
    // more at the end.
    EXPECT_EQ(slurp(name), std::string(kHeader) +
                               "2\npartials-data\n"
                               "0 3 0.000000 0.200000\n"
                               "    0.000\t  100.000\t    1.000\n"
                               "    0.100\t  110.000\t    1.000\n"
                               "    0.200\t  120.000\t    1.000\n"
                               "\n"
                               "1 2 0.500000 1.000000\n"
                               "    0.500\t  210.000\t    0.316\n"
                               "    1.000\t  220.000\t    0.316\n"
                               "\n\n");

    // Nothing qualifies: no name is asked for and nothing is written.
    select_flags(0, {1, 1, 0, 1, 0});
    // Both selections now have a gap between selected points, and neither partial counts as a
    // candidate, although the first still has two selected neighbours.
    select_flags(1, {1, 0, 1});
    type(path("none.txt") + "\n");
    spears(0, 1, -10);
    EXPECT_EQ(printed(), "Lumentrove > Export select partials to SPEAR file\nNumber of candidates: 0\n"
                         "Selection doesn't meet criteria\nProgram found nothing to export\n");
    EXPECT_FALSE(exists(path("none.txt")));
}

// The corpus bell read, written and read again: times and frequencies to the written thousandth, linear
// amplitudes relative to the loudest to the written thousandth.
TEST_F(SpearExport, RoundTripThroughTheReader) {
    // Any other detected type gives -1, so the test also fails when the exported file is not
    // recognized as SPEAR partials.
    auto reader = [](const TokenStream& ts, int type) {
        return type == kTypeSpearPartials ? read_spear_partials(ts) : -1;
    };
    ASSERT_EQ(load_back(TEST_DATA_DIR "/bell.txt", reader), 0);
    // Copied because loading the exported file replaces the table and its peak level.
    const auto before = parray;
    const float peak = maxamp;
    ASSERT_GT(before.size(), 50u);
    const std::string name = path("bell.txt");
    type(name + "\n");
    // Start and end are both 0, yet every point is expected back: the two times must not limit
    // this export.
    spear(0, 0, peak);
    ASSERT_EQ(load_back(name, reader), 0);
    ASSERT_EQ(parray.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        ASSERT_EQ(parray[i].size(), before[i].size()) << i;
        for (std::size_t j = 0; j < before[i].size(); ++j) {
            // Three decimals round by at most 0.0005; the rest is room for float error, which for
            // frequencies grows with the value.
            EXPECT_NEAR(parray[i][j].time, before[i][j].time, 6e-4) << i << "/" << j;
            EXPECT_NEAR(parray[i][j].freq, before[i][j].freq, 6e-4 + 1e-6 * before[i][j].freq) << i << "/" << j;
            // Compared as linear values because a very quiet point is written as 0.000 and returns
            // at the -140 dB floor, far from its old level in decibels.
            EXPECT_NEAR(db2amp(parray[i][j].amp), db2amp(before[i][j].amp) / db2amp(peak), 6e-4) << i << "/" << j;
        }
    }
    EXPECT_NEAR(maxamp, 0, 1e-3);  // the loudest point came back as 1
}
