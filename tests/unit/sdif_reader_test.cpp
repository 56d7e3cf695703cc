// The SDIF text reader: track numbering, sanity removal, phase rules, end treatment, the fundamental, refusals.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "formats/detect.h"
#include "formats/sdif_reader.h"
#include "formats/side_by_side.h"
#include "reader_test_support.h"

namespace {

// Wraps ready-made frames in the smallest envelope the tests need: the file word, a name table
// holding only `table`, the body opened by SDFC and the two closing words. The frames go in
// unchecked, so a test can pass broken ones.
std::string sdif(const char* table, const std::string& frames) {
    return std::string("SDIF\n\n1NVT\n{\nTableName\t") + table + ";\n}\n\nSDFC\n" + frames + "\nENDC\nENDF\n";
}

// One frame of `sig` at time t with rows "index freq amp phase" given as one string of 4 x rows words.
std::string frame(const char* sig, const char* t, int rows, const std::string& values, int cols = 4) {
    // The frame header fixes the count of matrices at 1, and the matrix repeats the frame's
    // signature. `rows` and `cols` are written as given and not compared with `values`, so the
    // caller has to supply rows x cols words; a `cols` other than 4 changes the row layout.
    return std::string("\n") + sig + "\t1\t0\t" + t + "\n  " + sig + "\t0x0004\t" + std::to_string(rows) + "\t" +
           std::to_string(cols) + "\n" + values + "\n";
}

using SdifTest = ReaderTest;

TEST_F(SdifTest, EveryFrameMakesBreakpointsOfItsTracks) {
    // Track 4 stands alone in the first frame, so the count of partials has to come from the
    // highest index in the whole file, 4, and not from the number of rows in a frame.
    std::string file = sdif("SinusoidalTracks", frame("1TRC", "0.1", 1, "4 400 0.1 0") +
                                                    frame("1TRC", "0.2", 3, "1 100 0.1 0 2 200 0.1 0 3 300 0.1 0") +
                                                    frame("1TRC", "0.3", 3, "1 101 0.1 0 2 201 0.1 0 3 301 0.1 0"));
    ASSERT_EQ(read_sdif_tracks(tokenize_text(file), kTypeSdifTrc), 0) << said();
    EXPECT_TRUE(said_line("Num. Partials: 4"));
    EXPECT_TRUE(said_line("revisiting SDIF File"));
    EXPECT_TRUE(said_line("importing SDIF File"));
    EXPECT_TRUE(said_line("All corrupt partials removed"));
    ASSERT_EQ(partials, 4);
    // Track n lands at parray[n - 1]. Tracks 1 to 3 start in the second frame, so their first time
    // is 0.2 and not 0.1.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(parray[i].size(), 2u);
        EXPECT_FLOAT_EQ(parray[i][0].time, 0.2f);
        EXPECT_FLOAT_EQ(parray[i][1].time, 0.3f);
    }
    // The first frame is read too: track 4 sounds only there and becomes a one-point partial.
    ASSERT_EQ(parray[3].size(), 1u);
    EXPECT_FLOAT_EQ(parray[3][0].time, 0.1f);
    // The row's 0.1 is -20 dB, but a lone point is also the last one, and the end treatment brings
    // the last point down to -140.
    EXPECT_FLOAT_EQ(parray[3][0].amp, -140.0f);
}

TEST_F(SdifTest, TracksThatNeverOccurAreRemoved) {
    // The highest index, 5, gives five slots. Tracks 3 and 4 have no rows, so the slots numbered 2
    // and 3 from zero stay empty and have to go.
    std::string file = sdif("SinusoidalTracks", frame("1TRC", "0", 3, "1 100 0.5 0 2 200 0.5 0 5 500 0.5 0") +
                                                    frame("1TRC", "1", 1, "5 501 0.5 0"));
    ASSERT_EQ(read_sdif_tracks(tokenize_text(file), kTypeSdifTrc), 0);
    EXPECT_TRUE(said_line("Num. Partials: 5"));
    EXPECT_TRUE(said_line("Corrupt partial[3] with 0 points"));
    EXPECT_TRUE(said_line("Corrupt partial[2] with 0 points"));
    ASSERT_EQ(partials, 3);
    // Track 5 has closed up from slot 4 to slot 2 with its points intact, and its index entry must
    // name the new position.
    EXPECT_FLOAT_EQ(parray[2][1].freq, 501.0f);
    EXPECT_EQ(xarray[2].index, 2);
}

TEST_F(SdifTest, PhaseRulesOfHarmonicAndSinusoidalTracks) {
    const struct {
        const char* table;
        const char* sig;
        int type;
        // Both rows carry 0.9, so the two rules give different answers: the harmonic one takes the
        // phase from time and frequency alone, the sinusoidal one adds the row's value to it.
        double cycles;  // the second breakpoint's phase / 2 pi
    } cases[] = {
        {"HarmonicTracks", "1HRM", kTypeSdifHrm, 0.4},    // 0.1 s at 104 Hz: 10.4 cycles
        {"SinusoidalTracks", "1TRC", kTypeSdifTrc, 0.3},  // 0.4 + the row's 0.9, wrapped once
    };
    for (const auto& c : cases) {
        // googletest runs SetUp once for a whole test, while the table and the counts are shared
        // by the reader's functions. Each case therefore starts from a fresh state by hand.
        SetUp();
        std::string file =
            sdif(c.table, frame(c.sig, "0.1", 1, "1 104 0.05 0.9") + frame(c.sig, "0.2", 1, "1 104 0.01 0.9") +
                              frame(c.sig, "0.3", 1, "1 104 0.01 0.9"));
        TokenStream ts = tokenize_text(file);
        // The three passes run one by one here instead of through read_sdif_tracks, so that
        // amplitudes can be seen before the end treatment changes them.
        ASSERT_EQ(visit_sdiffile(ts, c.type), c.type) << c.sig;
        // The tables between the passes must be sized by hand: one track is in use and 100 entries
        // are spare.
        npoints.assign(101, 0);
        xarray.assign(101, {});
        revisit_sdiffile(ts, c.type);
        parray.assign(1, {});
        ASSERT_EQ(import_sdiffile(ts, c.type), c.type) << c.sig;
        EXPECT_NEAR(parray[0][1].phase, c.cycles * kTwoPi, 1e-4) << c.sig;
        // Linear 0.05 and 0.01 before the end treatment.
        EXPECT_NEAR(parray[0][0].amp, -26.0206f, 1e-4);
        // Linear amplitude becomes decibels as 20 * log10(a): 0.01 gives -40, and 0.05 above gives
        // -26.0206.
        EXPECT_NEAR(parray[0][1].amp, -40.0f, 1e-4);
    }
}

TEST_F(SdifTest, EndTreatmentShapesAndClamps) {
    // Track 1 gets three points, so its first, next-to-last and last are different points.
    // Frequencies 2 and 30000 lie outside the range 4 to 22050 and come back as its two ends.
    std::string file = sdif("SinusoidalTracks", frame("1TRC", "0", 2, "1 2 0.1 0 2 30000 0.1 0") +
                                                    frame("1TRC", "0.1", 1, "1 100 0.1 0") +
                                                    frame("1TRC", "0.2", 1, "1 100 0.1 0"));
    ASSERT_EQ(read_sdif_tracks(tokenize_text(file), kTypeSdifTrc), 0);
    ASSERT_EQ(parray[0].size(), 3u);
    EXPECT_NEAR(parray[0][0].amp, -26.0f, 1e-4);  // -20 dB three times
    // The next-to-last point is set 36 dB below its own level and the first only 6 dB below, which
    // makes a fade towards the -140 at the end.
    EXPECT_NEAR(parray[0][1].amp, -56.0f, 1e-4);
    EXPECT_FLOAT_EQ(parray[0][2].amp, -140.0f);
    EXPECT_FLOAT_EQ(parray[0][0].freq, 4.0f);
    EXPECT_FLOAT_EQ(parray[1][0].freq, 22050.0f);
    // The recorded range follows the clamped frequencies, not the 2 and 30000 in the rows.
    EXPECT_FLOAT_EQ(maxfreq, 22050.0f);
    EXPECT_FLOAT_EQ(minfreq, 4.0f);
    // This stays at the level read, although the loudest point left in the table is now at -26.
    EXPECT_NEAR(maxamp, -20.0f, 1e-4);  // raised before the end treatment
}

// The level tests go with the position: a point that its position's rule leaves alone may still be the first.
TEST_F(SdifTest, EndTreatmentTestsPositionAndLevelTogether) {
    // At most one rule changes a point, tried in the order last, next-to-last, first. In {-20,
    // -20} the first point is also next-to-last and goes to -56, not -26. In {-70, -20} the
    // next-to-last rule passes over the quiet -70, so the first-point rule applies and gives -76.
    const struct {
        std::vector<float> before, after;
    } cases[] = {
        {{-20, -20, -20}, {-26, -56, -140}},
        {{-20, -20}, {-56, -140}},
        {{-70, -20}, {-76, -140}},      // next-to-last already quiet: the first point's 6 dB
        {{-70, -70, -20}, {-76, -70, -140}},
        {{-20}, {-140}},
        {{-140}, {-146}},               // the last already silent: the first point's 6 dB
    };
    for (const auto& c : cases) {
        SetUp();
        std::vector<Breakpoint> bps;
        // The size is taken before the push, so the times run 0, 0.1, 0.2 in step with the points.
        for (float a : c.before) bps.push_back(Breakpoint{0.1f * bps.size(), 100, a, 0, 0, 0});
        parray.assign(1, bps);
        // sdif_end_treatment takes no arguments and works on the shared table, so the count has to
        // agree with the one partial put there.
        partials = 1;
        sdif_end_treatment();
        ASSERT_EQ(parray[0].size(), c.after.size());
        for (std::size_t j = 0; j < c.after.size(); ++j)
            EXPECT_FLOAT_EQ(parray[0][j].amp, c.after[j]) << c.before.size() << " points, " << j;
    }
}

TEST_F(SdifTest, DebugPrintingShowsTheRowsOfEachMatrix) {
    dbp = 1;
    std::string file = sdif("SinusoidalTracks", frame("1TRC", "0", 2, "1 100 0.5 0 2 200 0.5 0") +
                                                    frame("1TRC", "1", 3, "1 101 0.5 0 2 201 0.5 0 3 301 0.5 0"));
    // The first pass is enough here, since it already walks through the rows of each matrix.
    ASSERT_EQ(visit_sdiffile(tokenize_text(file), kTypeSdifTrc), kTypeSdifTrc);
    EXPECT_TRUE(said_line("NUM = 2"));
    EXPECT_TRUE(said_line("NUM = 3"));
    // Both matrices have 4 columns, so this line would appear if the column count were printed in
    // place of the row count.
    EXPECT_FALSE(said_line("NUM = 4"));
    EXPECT_TRUE(said_line("PART: 3"));
}

TEST_F(SdifTest, ANegativeTrackIndexEndsTheReadingKeepingWhatCameBefore) {
    // The bad index is in the second row of the second frame. The row before it still counts,
    // while track 3 in the last frame is never reached.
    std::string file = sdif("SinusoidalTracks", frame("1TRC", "0", 2, "1 100 0.5 0 2 200 0.5 0") +
                                                    frame("1TRC", "1", 2, "1 101 0.5 0 -1 300 0.5 0") +
                                                    frame("1TRC", "2", 1, "3 300 0.5 0"));
    // A negative index ends the reading but does not refuse the file: the result is 0 and the
    // points gathered so far stay.
    ASSERT_EQ(read_sdif_tracks(tokenize_text(file), kTypeSdifTrc), 0);
    EXPECT_NE(said().find("File corrupt: Zero cardinal number"), std::string::npos);
    // An index of -1 must not be taken for numbering that starts at zero, which would shift the
    // indices.
    EXPECT_FALSE(said_line(kTracksFromZeroLine));
    ASSERT_EQ(partials, 2);
    // Track 1 has its points from frames one and two; track 2 has lost its second to the early
    // end.
    EXPECT_EQ(parray[0].size(), 2u);
    EXPECT_EQ(parray[1].size(), 1u);
}

TEST_F(SdifTest, TrackNumbersFromZeroAreReadAsNumberPlusOne) {
    // Track 0 appears only in the second frame: the first pass finds it and every index moves up by one.
    std::string file = sdif("SinusoidalTracks", frame("1TRC", "0", 2, "1 100 0.5 0 3 300 0.5 0") +
                                                    frame("1TRC", "1", 3, "0 50 0.5 0 1 101 0.5 0 3 301 0.5 0"));
    // With the shift, tracks 0, 1 and 3 go to slots 0, 1 and 3. The highest index 3 therefore
    // means four partials, and slot 2, which no track fills, is removed.
    ASSERT_EQ(read_sdif_tracks(tokenize_text(file), kTypeSdifTrc), 0) << said();
    EXPECT_TRUE(said_line(kTracksFromZeroLine));
    EXPECT_TRUE(said_line("Num. Partials: 4"));
    EXPECT_TRUE(said_line("Corrupt partial[2] with 0 points"));
    // Index 0 is valid in such a file, so it must not set off the message that a negative index
    // gives.
    EXPECT_EQ(said().find("Zero cardinal number"), std::string::npos);
    ASSERT_EQ(partials, 3);
    ASSERT_EQ(parray[0].size(), 1u);
    EXPECT_FLOAT_EQ(parray[0][0].freq, 50.0f);
    ASSERT_EQ(parray[1].size(), 2u);
    EXPECT_FLOAT_EQ(parray[1][1].freq, 101.0f);
    // Track 3 was read into slot 3 and has moved down to slot 2 after the removal.
    EXPECT_FLOAT_EQ(parray[2][0].freq, 300.0f);
}

TEST_F(SdifTest, OtherMatricesAndWiderRowsAreReadPast) {
    // The first frame puts an XNOI matrix before the tracks and adds two columns to the row. The
    // second is a 1FOB frame, whose 1TRC matrix must not be read. The last has rows of three
    // columns, without a phase.
    std::string frames = "\n1TRC\t2\t0\t0.5\n  XNOI\t0x0004\t1\t2\n 7 7\n  1TRC\t0x0004\t1\t6\n 1 100 0.5 0 9 9\n"
                         "\n1FOB\t1\t0\t0.6\n  1TRC\t0x0004\t1\t4\n 2 999 1 0\n" +
                         frame("1TRC", "0.7", 1, "1 101 0.5", 3);
    ASSERT_EQ(read_sdif_tracks(tokenize_text(sdif("SinusoidalTracks", frames)), kTypeSdifTrc), 0) << said();
    // A second partial here would mean that track 2 from the 1FOB frame had been let in.
    ASSERT_EQ(partials, 1);
    ASSERT_EQ(parray[0].size(), 2u);
    EXPECT_FLOAT_EQ(parray[0][0].freq, 100.0f);
    EXPECT_FLOAT_EQ(parray[0][1].time, 0.7f);
}

TEST_F(SdifTest, RefusesBrokenFilesAndLeavesTheTableEmpty) {
    // Each count has to be held against the size of the file before it is used to skip or reserve
    // anything. The index case is alike: 2000000000 is a valid integer, but a table of that many
    // partials would be out of proportion to one row.
    const struct {
        const char* name;
        std::string frames;
        const char* message;
    } cases[] = {
        {"word for a row count", "\n1TRC 1 0 0\n 1TRC 0x0004 many 4\n 1 100 1 0\n",
         "File corrupt: count expected, found \"many\""},
        {"rows beyond the file", "\n1TRC 1 0 0\n 1TRC 0x0004 1000 4\n 1 100 1 0\n",
         "File corrupt: count does not fit the file: \"1000\""},
        {"negative columns", "\n1TRC 1 0 0\n 1TRC 0x0004 1 -4\n 1 100 1 0\n",
         "File corrupt: count does not fit the file: \"-4\""},
        {"matrices beyond the file", "\n1TRC 99999 0 0\n 1TRC 0x0004 1 4\n 1 100 1 0\n",
         "File corrupt: count does not fit the file: \"99999\""},
        {"too few columns", "\n1TRC 1 0 0\n 1TRC 0x0004 1 2\n 1 100\n",
         "File corrupt: too few columns in matrix \"1TRC\""},
        {"word for a value", "\n1TRC 1 0 0\n 1TRC 0x0004 1 4\n 1 loud 1 0\n",
         "File corrupt: a number was expected, found \"loud\""},
        {"word for a time", "\n1TRC 1 0 later\n 1TRC 0x0004 1 4\n 1 100 1 0\n",
         "File corrupt: a number was expected, found \"later\""},
        {"index far beyond the file", "\n1TRC 1 0 0\n 1TRC 0x0004 1 4\n 2000000000 100 1 0\n",
         "File corrupt: a track index is far larger than the file can hold"},
    };
    for (const auto& c : cases) {
        SetUp();
        // A refusal returns -1, unlike the negative index and the cut-off file, which return 0 and
        // keep their points.
        EXPECT_EQ(read_sdif_tracks(tokenize_text(sdif("SinusoidalTracks", c.frames)), kTypeSdifTrc), -1) << c.name;
        EXPECT_TRUE(said_line(c.message)) << c.name << "\n" << said();
        // The count and the table must both be empty, so that nothing half read is left behind.
        EXPECT_EQ(partials, 0) << c.name;
        EXPECT_TRUE(parray.empty()) << c.name;
    }
}

TEST_F(SdifTest, AFileEndingInAFrameHeaderKeepsTheRowsBeforeIt) {
    // The last header stops before its time and there is no ENDC or ENDF, so running out of words
    // counts as a normal end. The file is one line because words are divided by any white space.
    std::string file = "SDIF SDFC 1TRC 1 0 0 1TRC 0x0004 2 4 1 100 0.5 0 2 200 0.5 0 1TRC 1 0";
    ASSERT_EQ(read_sdif_tracks(tokenize_text(file), kTypeSdifTrc), 0);
    EXPECT_EQ(partials, 2);
}

// The SDIF text tools write no name table: such a file is known by its first frame and reads as one with a table.
TEST_F(SdifTest, ARealTextWithoutANameTableIsKnownByItsFirstFrame) {
    TokenStream ts;
    // Detection and reading share one token stream, which needs the text loaded first and then
    // tokenized.
    ASSERT_TRUE(read_file(std::string(TEST_DATA_DIR) + "/lick5.sdif.txt", ts.text));
    tokenize(ts);
    ASSERT_EQ(detect_filetype(ts), kTypeSdifTrc);
    EXPECT_EQ(printed(), "SDIF\nSDIF\n1TRC\nsuccess!\n");
    ASSERT_EQ(read_sdif_tracks(ts, kTypeSdifTrc), 0) << said();
    EXPECT_TRUE(said_line("Num. Partials: 81"));
    ASSERT_EQ(partials, 81);
    EXPECT_EQ(parray[0].size(), 181u);  // track 1 sounds in every frame
    EXPECT_EQ(parray[80].size(), 7u);
    EXPECT_FLOAT_EQ(parray[0][0].freq, 269.63f);
    EXPECT_FLOAT_EQ(parray[80][0].freq, 21694.1f);
    // The side arrays are allocated before the table check, once the number of partials is final.
    allocate_side_arrays();
    EXPECT_STREQ(check_table(), "");
}

// Frames read in many stretches side by side give what one stretch read in order gives, bit for bit and line for
// line, wherever the cuts land (on a frame header inside another matrix's data, among tracks spread wide); and
// the first fault in the file's order, in a late stretch, ends the reading as it ends the reading in order.
TEST_F(SdifTest, StretchesReadSideBySideGiveTheReadingInOrder) {
    // 300 frames of tracks numbered from 0, each track living twenty frames; `edit(k, r, word)` may replace
    // word `word` (0 index .. 3 phase) of row r of frame k, or (r = -1) the row count.
    using Edit = std::function<const char*(int k, int r, int word)>;
    // Builds the same file on each call except for the words that `edit` replaces, so a case
    // differs from the plain one only by its fault.
    auto text = [](const char* table, const char* sig, const Edit& edit) {
        std::string s;
        char b[160];
        // Writes the replacement if there is one, otherwise the formatted number. snprintf returns
        // the length written, which tells append how much of the shared buffer to take.
        auto put = [&](const char* given, const char* fmt, auto v) {
            if (given) s += given;
            else s.append(b, static_cast<std::size_t>(std::snprintf(b, sizeof b, fmt, v)));
        };
        for (int k = 0; k < 300; ++k) {
            const int rows = 3 + k % 7;
            // These frames announce two matrices, as an extra one comes before the tracks.
            const bool noise = k % 5 == 2;
            std::snprintf(b, sizeof b, "\n%s\t%d\t0\t%.3f\n", sig, noise ? 2 : 1, 0.01 * k);
            s += b;
            // The data row of this matrix begins with the frame signature followed by 1, 0 and 9,
            // so it looks just like a frame header. A stretch that began there would read data as
            // a frame.
            if (noise) s += std::string("  XINT\t0x0001\t1\t4\n\t") + sig + " 1 0 9\n";
            if (k % 7 == 4) s += "\n1FOB\t1\t0\t0.5\n  1FOB\t0x0004\t1\t2\n\t5\t5\n";
            s += std::string("  ") + sig + "\t0x0004\t";
            put(edit(k, -1, 0), "%d", rows);
            s += "\t4\n";
            for (int r = 0; r < rows; ++r) {
                s += '\t';
                // The numbers rise by 4 every twenty frames, while a frame has 3 to 9 rows, so
                // neighbouring blocks share tracks. The highest is in frame 286: 14 * 4 + 8 = 64,
                // which counted from zero makes the 65 partials expected below.
                put(edit(k, r, 0), "%d", (k / 20) * 4 + r);
                s += '\t';
                put(edit(k, r, 1), "%.2f", 100.0 + 37.1 * r + 0.3 * k);
                s += '\t';
                put(edit(k, r, 2), "%.4f", 0.001 * (r + k % 9 + 1));
                s += '\t';
                put(edit(k, r, 3), "%.3f", 0.1 * (k % 13) - 0.6);
                s += '\n';
            }
        }
        return sdif(table, s);
    };
    // Makes an edit that replaces a single word and leaves the rest alone; row -1 with word 0 aims
    // at the row count.
    auto at = [](int fk, int fr, int fw, const char* word) {
        return [=](int k, int r, int w) { return k == fk && r == fr && w == fw ? word : nullptr; };
    };
    // The first edit that has an answer wins; the second is asked only where the first returns
    // null.
    auto both = [](Edit a, Edit b) {
        return [=](int k, int r, int w) { return a(k, r, w) ? a(k, r, w) : b(k, r, w); };
    };
    const Edit none = [](int, int, int) { return nullptr; };

    // A copy of the outcome, needed because the next reading resets the shared state it comes
    // from.
    struct Read {
        int result;
        std::string lines;
        std::vector<std::vector<Breakpoint>> table;
        float minfreq, maxfreq, maxamp;
    };
    auto read = [&](const std::string& file, int type, std::size_t stretch) {
        SetUp();
        // The stretch size is a global, so it is set before the reading and put to 4 MiB straight
        // after, to keep a tiny size from reaching other tests.
        reader_stretch_bytes = stretch;
        TokenStream ts = tokenize_text(file);
        int r = type == kTypeSdifFq0 ? read_sdif_fundamental(ts) : read_sdif_tracks(ts, type);
        reader_stretch_bytes = std::size_t{4} << 20;
        return Read{r, said(), parray, minfreq, maxfreq, maxamp};
    };
    // Comparing bit patterns is stricter than comparing floats: 0 and -0 count as different, and a
    // NaN equals itself.
    auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    // Reads the file in one stretch and in stretches of 256 bytes: the same outcome, lines and table.
    auto same_both_ways = [&](const std::string& file, int type, const char* line, const char* name) {
        // 1 GiB holds the whole file in one stretch, while 256 bytes is less than the larger
        // frames take, so cuts fall inside frames too.
        const Read one = read(file, type, std::size_t{1} << 30), many = read(file, type, 256);
        EXPECT_EQ(one.result, many.result) << name;
        EXPECT_EQ(one.lines, many.lines) << name;
        // Two readings could agree on a wrong outcome, so the expected line is checked as well.
        // The added newline keeps "65" from matching "650".
        EXPECT_NE(one.lines.find(line + std::string("\n")), std::string::npos) << name << "\n" << one.lines;
        // A failed ASSERT leaves just this lambda, so the remaining cases still run.
        ASSERT_EQ(one.table.size(), many.table.size()) << name;
        for (std::size_t i = 0; i < one.table.size(); ++i) {
            ASSERT_EQ(one.table[i].size(), many.table[i].size()) << name << " " << i;
            for (std::size_t j = 0; j < one.table[i].size(); ++j) {
                const Breakpoint &x = one.table[i][j], &y = many.table[i][j];
                EXPECT_TRUE(bits(x.time) == bits(y.time) && bits(x.freq) == bits(y.freq) &&
                            bits(x.amp) == bits(y.amp) && bits(x.phase) == bits(y.phase) && x.selected == y.selected)
                    << name << " " << i << " " << j;
            }
        }
        EXPECT_EQ(bits(one.minfreq), bits(many.minfreq)) << name;
        EXPECT_EQ(bits(one.maxfreq), bits(many.maxfreq)) << name;
        EXPECT_EQ(bits(one.maxamp), bits(many.maxamp)) << name;
    };
    // The first fault is judged pass by pass. Row counts are checked in an earlier pass than
    // amplitudes, so the broken count in frame 170 is reported and not the bad amplitude in frame
    // 150. Two faults of the same pass go by file order: frame 120 before frame 160.
    const struct {
        const char* name;
        const char* table;
        const char* sig;
        int type;
        // In the phase case, "ph" is on the first point of its track, where the phase is not read,
        // so it goes unnoticed. "ph2" is on track 28, which already has points by frame 141, so
        // that one is read and reported.
        Edit edit;
        const char* line;  // a line both readings print
    } cases[] = {
        {"tracks", "SinusoidalTracks", "1TRC", kTypeSdifTrc, none, "Num. Partials: 65"},
        {"harmonics", "HarmonicTracks", "1HRM", kTypeSdifHrm, none, "Num. Partials: 65"},
        {"a track far from the others", "SinusoidalTracks", "1TRC", kTypeSdifTrc, at(250, 0, 0, "20000"),
         "Num. Partials: 20001"},
        {"a bad value, then a broken count", "SinusoidalTracks", "1TRC", kTypeSdifTrc,
         both(at(150, 1, 2, "loud"), at(170, -1, 0, "many")), "File corrupt: count expected, found \"many\""},
        {"two bad values", "SinusoidalTracks", "1TRC", kTypeSdifTrc, both(at(120, 2, 1, "x1"), at(160, 0, 1, "y1")),
         "File corrupt: a number was expected, found \"x1\""},
        {"a negative index", "SinusoidalTracks", "1TRC", kTypeSdifTrc, at(140, 1, 0, "-3"),
         "All corrupt partials removed"},
        {"a bad phase where it is read", "SinusoidalTracks", "1TRC", kTypeSdifTrc,
         both(at(0, 0, 3, "ph"), at(141, 0, 3, "ph2")), "File corrupt: a number was expected, found \"ph2\""},
    };
    for (const auto& c : cases) same_both_ways(text(c.table, c.sig, c.edit), c.type, c.line, c.name);

    // The fundamental: frames with a value, frames without, matrices beyond a frame's count (read as frames of
    // no matrices); then a value that is no number in a late frame.
    std::string f0 = "SDIF\n\nSDFC\n";
    for (int k = 0; k < 400; ++k) {
        // Frames 3, 12, ... 399 are empty, 45 of them, which leaves the 355 points expected below.
        const bool empty = k % 9 == 3;
        f0 += frame("1FQ0", std::to_string(0.01 * k).c_str(), empty ? 0 : 1,
                    empty ? "" : std::to_string(200.0 + 0.7 * (k % 50)) + " 1", 2);
        // The frame header announces one matrix and this is a second. Its 999 must not become a
        // point.
        if (k % 11 == 6) f0 += "  1FQ0\t0x0004\t1\t1\n\t999\n";
    }
    f0 += "\nENDC\nENDF\n";
    same_both_ways(f0, kTypeSdifFq0, "PARTIAL # 0   355 POINTS", "fundamental");
    std::string bad = f0;
    // 200 + 0.7 * 29 prints as 220.300000, ten characters. The search starts three quarters of the
    // way through, which puts the fault in a late stretch; if nothing were found, replace would
    // throw.
    bad.replace(bad.find("220.300000", bad.size() * 3 / 4), 10, "hz");
    same_both_ways(bad, kTypeSdifFq0, "File corrupt: a number was expected, found \"hz\"", "fundamental, late fault");
}

TEST_F(SdifTest, TheFundamentalBecomesOnePartial) {
    dbp = 1;  // the per-item lines checked here print with debug printing (d) only
    // The frames cover no row, two rows of which the first alone counts (270.5, not 999), a row
    // with one column, and a frame after ENDF that must stay unread.
    std::string file = "SDIF\n\nSDFC\n" + frame("1FQ0", "0.02", 1, "268.1 1", 2) + frame("1FQ0", "0.03", 0, "", 2) +
                       frame("1FQ0", "0.04", 2, "270.5 1 999 1", 2) + frame("1FQ0", "0.05", 1, "272", 1) +
                       "\nENDC\nENDF\n" + frame("1FQ0", "0.06", 1, "300 1", 2);
    ASSERT_EQ(read_sdif_fundamental(tokenize_text(file)), 0) << said();
    EXPECT_TRUE(said_line("PARTIAL # 0   3 POINTS"));
    EXPECT_TRUE(said_line("PARRAY[0][1]: 0.040000  270.500000  0.000000"));
    ASSERT_EQ(partials, 1);
    ASSERT_EQ(parray[0].size(), 3u);  // the empty frame has no value; nothing is read after ENDF
    EXPECT_FLOAT_EQ(parray[0][0].freq, 268.1f);
    EXPECT_FLOAT_EQ(parray[0][2].time, 0.05f);
    // The last point keeps amplitude 0: the fundamental does not get the -140 that ends a track.
    EXPECT_FLOAT_EQ(parray[0][2].amp, 0.0f);
    // The phase advances at the previous point's frequency over the time between the two points,
    // across the empty frame: 0.02 s at 268.1 Hz is 5.362 cycles, so 0.362 of a turn remains.
    EXPECT_NEAR(parray[0][1].phase, static_cast<float>(std::fmod(0.02 * 268.1, 1.0) * kTwoPi), 1e-3);
    EXPECT_FLOAT_EQ(minfreq, 268.1f);
    EXPECT_FLOAT_EQ(maxfreq, 272.0f);

    SetUp();
    dbp = 1;
    // A file whose frames hold no value is not refused: its one empty partial is removed and the
    // result is 0 with no partials.
    EXPECT_EQ(read_sdif_fundamental(tokenize_text("SDIF SDFC 1FQ0 1 1 0 1FQ0 0x0004 0 2 ENDC ENDF")), 0);
    EXPECT_TRUE(said_line("Corrupt partial[0] with 0 points"));
    EXPECT_EQ(partials, 0);
}

}  // namespace

namespace {

// The sanity removal takes one pass without debug printing, and the one-by-one moves with it: same table.
TEST_F(SdifTest, SanityRemovalGivesTheSameTableWithAndWithoutDebugPrinting) {
    std::vector<std::vector<Breakpoint>> tables[2];
    for (int debug = 0; debug < 2; ++debug) {
        SetUp();
        dbp = debug;
        // Empty partials stand at the start, in a pair and between filled ones, so that later
        // partials have to move by different distances.
        const int sizes[] = {0, 2, 0, 0, 3, 1, 0, 2};
        for (int n : sizes) {
            std::vector<Breakpoint> bps;
            // The frequency carries the partial's size, 103 for the one with three points, so a
            // partial that ends up in the wrong place shows.
            for (int j = 0; j < n; ++j) bps.push_back(Breakpoint{0.1f * j, 100.0f + n, -20, 1.0f, 0, 0});
            parray.push_back(bps);
            npoints.push_back(n);
            ++partials;
        }
        // check_import_sanity gets the counts with 100 spare zeros behind them.
        npoints.resize(npoints.size() + 100, 0);
        check_import_sanity();
        EXPECT_EQ(partials, 4);
        // The counts move along with the partials: the last one, with 2 points, is now at 3, and
        // the entry after it must read 0.
        EXPECT_EQ(npoints[3], 2);
        EXPECT_EQ(npoints[4], 0);
        tables[debug] = parray;
    }
    ASSERT_EQ(tables[0].size(), tables[1].size());
    for (std::size_t i = 0; i < tables[0].size(); ++i)
        for (std::size_t j = 0; j < tables[0][i].size(); ++j) {
            EXPECT_EQ(tables[0][i][j].freq, tables[1][i][j].freq);
            EXPECT_EQ(tables[0][i][j].phase, tables[1][i][j].phase) << i << " " << j;
        }
    // Two equal tables could both have kept the old phases, so this checks a moved partial
    // directly. It came from slot 4, and each of its points had phase 1.0.
    EXPECT_NE(tables[0][1][1].phase, 1.0f);  // moved partials have their phases renewed
}

}  // namespace
