// The SPEAR partials and frames readers: header forms, conversions, frame ordering and refused files.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <string>
#include <vector>

#include "formats/side_by_side.h"
#include "formats/spear_reader.h"
#include "reader_test_support.h"

namespace {

// Header for two partials, ending in a line break after the partials-data word so that a body can
// be appended directly. Its count must agree with the number of partials in kPartialsBody, because
// a body that ends before the last counted partial is refused.
const std::string kPartialsHeader =
    "par-text-partials-format\npoint-type time frequency amplitude\npartials-count 2\npartials-data\n";
// Each partial opens with its index, point count, start time and end time, followed by one time,
// frequency and amplitude triple per point. Thus "3 2 0.5 0.7" is index 3 with two points. The
// indices 3 and 7 are deliberately not 0 and 1, and the last point is spelled with a sign, an
// exponent and a hexadecimal float.
const std::string kPartialsBody =
    "3 2 0.5 0.7\n0.1 100 0.5\n0.2 110 0\n"
    "7 3 9 9\n0.0 200 1\n0.05 201 0.25\n0.1 +1e2 0x1p-1\n";

using SpearPartialsTest = ReaderTest;
using SpearFramesTest = ReaderTest;

TEST_F(SpearPartialsTest, ReadsWithOrWithoutTheOptionalHeaderWords) {
    const std::string headers[] = {
        kPartialsHeader,
        "par-text-partials-format\npartials-count 2\npartials-data\n",
        "par-text-partials-format\npoint-type frequency partials-count 2 partials-data\n",
    };
    // The reads fill the same global table and range values, so each header form goes through
    // SetUp again before its read.
    for (const std::string& h : headers) {
        SetUp();
        ASSERT_EQ(read_spear_partials(tokenize_text(h + kPartialsBody)), 0) << h << said();
        ASSERT_EQ(partials, 2) << h;
        EXPECT_TRUE(said_line("SPEAR file OK"));
        EXPECT_TRUE(said_line("Partials: 2"));
        // The line's start and end time (0.5, 0.7 and 9, 9) do not matter; the points do.
        ASSERT_EQ(parray[0].size(), 2u);
        EXPECT_FLOAT_EQ(parray[0][0].time, 0.1f);
        EXPECT_FLOAT_EQ(parray[0][1].time, 0.2f);
        EXPECT_NEAR(parray[0][0].amp, -6.0206f, 1e-4);  // linear 0.5
        // Zero has no finite decibel value, so silence is expected at the floor of -140 dB.
        EXPECT_FLOAT_EQ(parray[0][1].amp, -140.0f);     // linear 0
        ASSERT_EQ(parray[1].size(), 3u);
        EXPECT_FLOAT_EQ(parray[1][2].freq, 100.0f);     // "+1e2", read as the C library reads it
        EXPECT_NEAR(parray[1][2].amp, -6.0206f, 1e-4);  // "0x1p-1" is 0.5
        // The range spans both partials: 100 occurs in each of them, 201 only in the second. The
        // loudest point is the linear 1 of the second partial, which is 0 dB.
        EXPECT_FLOAT_EQ(minfreq, 100.0f);
        EXPECT_FLOAT_EQ(maxfreq, 201.0f);
        EXPECT_FLOAT_EQ(maxamp, 0.0f);
        // Phases continue from 0 at the earlier frequency: 0.1 s at 100 Hz is ten whole cycles.
        EXPECT_FLOAT_EQ(parray[0][0].phase, 0.0f);
        EXPECT_NEAR(parray[0][1].phase, 0.0f, 1e-4);
        // 0.05 s at 200 Hz is ten cycles, so the phase is back near 0. This point shows that the
        // earlier frequency counts: at 201 Hz it would be 10.05 cycles, about 0.31 rad. The first
        // partial can't show it, as 0.1 s at 110 Hz is also a whole number of cycles.
        EXPECT_NEAR(parray[1][1].phase, 0.05f * 200 - 10, 1e-3);
        // The index follows the position in the table, not the 7 written in the file.
        EXPECT_EQ(xarray[1].index, 1);
    }
}

// Each partial's "#index: count" line comes once from the second pass with debug printing (d) and once from the
// import in debug mode (w).
TEST_F(SpearPartialsTest, PartialLinesFollowTheirDebugFlags) {
    // The two flags print independently, so the expected number of lines is w + d.
    const struct {
        int w, d, lines;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 2}};
    for (const auto& c : cases) {
        SetUp();
        // Output is emptied so that the count below covers this read alone.
        out.str("");
        dwbg = c.w;
        dbp = c.d;
        ASSERT_EQ(read_spear_partials(tokenize_text(kPartialsHeader + kPartialsBody)), 0);
        std::string text = said();
        int found = 0;
        // The search resumes one character after a match, not after its whole length, because the
        // line break closing one "#7: 3" line may also be the one opening the next.
        for (std::size_t at = text.find("\n#7: 3\n"); at != std::string::npos; at = text.find("\n#7: 3\n", at + 1))
            ++found;
        EXPECT_EQ(found, c.lines) << "w " << c.w << " d " << c.d << "\n" << text;
    }
}

TEST_F(SpearPartialsTest, DropsPartialsWithoutPointsWithTheSanityMessages) {
    // The middle partial has a header line with 0 points and no triples; the reader must go
    // straight on to the partial with index 2.
    std::string file = "par-text-partials-format partials-count 3 partials-data "
                       "0 1 0 0 0.1 100 0.5  1 0 0 0  2 1 0 0 0.2 300 0.5";
    ASSERT_EQ(read_spear_partials(tokenize_text(file)), 0);
    EXPECT_EQ(partials, 2);
    EXPECT_TRUE(said_line("Corrupt partial[1] with 0 points"));
    EXPECT_EQ(said().find("Left out"), std::string::npos);
    EXPECT_TRUE(said_line("All corrupt partials removed"));
    // The partial behind the dropped one moves up, so the file's third partial now stands at
    // position 1.
    EXPECT_FLOAT_EQ(parray[1][0].freq, 300.0f);
    EXPECT_STREQ(check_table(), "a side array holds fewer than partials entries");  // peval comes at evaluation
}

TEST_F(SpearPartialsTest, ThePassesRefuseADisagreeingHeader) {
    TokenStream ts = tokenize_text(kPartialsHeader + kPartialsBody);
    ASSERT_EQ(visit_spearfile(ts), 0);
    // The second pass writes a point count for each partial into npoints, so the test, which calls
    // the passes itself, must give it room first.
    npoints.assign(200, 0);
    partials = 3;
    EXPECT_EQ(revisit_spearfile(ts), -1);
    partials = 2;
    // The same token stream is used again after the refusal, so a failed pass must not spoil it
    // for a later one with the right count.
    ASSERT_EQ(revisit_spearfile(ts), 0);
    EXPECT_EQ(npoints[0], 2);
    EXPECT_EQ(npoints[1], 3);
}

// Shared by both tests of broken files. The name only labels a failure; the message is what tells
// that the file was refused for the intended reason and not for another.
struct BadFile {
    const char* name;
    std::string text;
    const char* message;  // a line the reader prints
};

TEST_F(SpearPartialsTest, RefusesBrokenFilesAndLeavesTheTableEmpty) {
    // The words in the messages are counted from 1 over the whole file: this header gives five,
    // "partials-count 1 partials-data" makes eight, the partial's index is the ninth, and so "two"
    // is word 10.
    const std::string h = "par-text-partials-format point-type time frequency amplitude ";
    const BadFile cases[] = {
        {"no partials-count", h + "partials-data 0 1 0 0 0 1 1", "Lumentrove > file sub-type not recognized"},
        {"no partials-data", h + "partials-count 1 0 1 0 0 0 1 1", "Lumentrove > SPEAR file corrupt"},
        {"negative count", h + "partials-count -1 partials-data",
         "Lumentrove > partials-count -1 does not fit the file"},
        {"count beyond the file", h + "partials-count 1000000000 partials-data 0 1 0 0 0 1 1",
         "Lumentrove > partials-count 1000000000 does not fit the file"},
        {"negative points", h + "partials-count 1 partials-data 0 -3 0 0 0 1 1",
         "Lumentrove > partial 0: -3 points do not fit the file"},
        {"truncated points", h + "partials-count 1 partials-data 0 2 0 0 0 1 1 0.1 1",
         "Lumentrove > partial 0: 2 points do not fit the file"},
        {"truncated partial", h + "partials-count 2 partials-data 0 1 0 0 0 1 1 9",
         "Lumentrove > the file ends before its last partial or frame"},
        {"word for a count", h + "partials-count 1 partials-data 0 two 0 0 0 1 1 0 1 1",
         "Lumentrove > not a number: \"two\" (word 10)"},
        {"word for a value", h + "partials-count 1 partials-data 0 1 0 0 0 loud 1",
         "Lumentrove > not a number: \"loud\" (word 14)"},
        {"nan", h + "partials-count 1 partials-data 0 1 0 0 nan 1 1", "Lumentrove > not a number: \"nan\" (word 13)"},
        {"overflow", h + "partials-count 1 partials-data 0 1 0 0 0 1e400 1",
         "Lumentrove > not a number: \"1e400\" (word 14)"},
    };
    for (const BadFile& c : cases) {
        SetUp();
        EXPECT_EQ(read_spear_partials(tokenize_text(c.text)), -1) << c.name;
        EXPECT_TRUE(said_line(c.message)) << c.name << "\n" << said();
        // Holds even where an earlier partial was complete, as in "truncated partial": no
        // half-read table may stay behind.
        EXPECT_EQ(partials, 0) << c.name;
        EXPECT_TRUE(parray.empty()) << c.name;
    }
}

// Each frame is a time, a point count and that many triples of partial index, frequency and
// amplitude. The second frame has the indices -1 and 3, just outside 0 to 2 on either side, and
// the last one names partial 2 before partial 0.
const std::string kFrames =
    "par-text-frame-format\npoint-type index frequency amplitude\npartials-count 3\nframe-count 4\nframe-data\n"
    "0.1 2 0 220 0.5 1 330 0.1\n"
    "0.2 3 0 221 0.5 -1 999 1 3 999 1\n"
    "0.3 1 1 331 0.2\n"
    "0.4 2 2 440 0 0 222 0.25\n";

TEST_F(SpearFramesTest, BuildsPartialsFromTheirFramesInOrder) {
    ASSERT_EQ(read_spear_frames(tokenize_text(kFrames)), 0) << said();
    EXPECT_TRUE(said_line("Frames  : 4"));
    EXPECT_TRUE(said_line("SPEAR frames file OK"));
    EXPECT_TRUE(said_line("__________________________________"));
    ASSERT_EQ(partials, 3);
    ASSERT_EQ(parray[0].size(), 3u);
    // Partial 0 is absent from the frame at 0.3, and no point is put in for the gap.
    const float times[] = {0.1f, 0.2f, 0.4f};
    for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(parray[0][j].time, times[j]);
    EXPECT_FLOAT_EQ(parray[0][2].freq, 222.0f);
    EXPECT_NEAR(parray[0][2].amp, -12.0412f, 1e-4);
    EXPECT_EQ(parray[1].size(), 2u);
    ASSERT_EQ(parray[2].size(), 1u);
    EXPECT_FLOAT_EQ(parray[2][0].amp, -140.0f);
    // Indices -1 and 3 (= P) are skipped in both passes, with a line, and their values touch no range.
    EXPECT_TRUE(said_line("Left out 2 points whose partial index lies outside partials-count 3"));
    // The skipped points carry 999 Hz, which would show up here if they counted.
    EXPECT_FLOAT_EQ(maxfreq, 440.0f);
    EXPECT_FLOAT_EQ(minfreq, 220.0f);
    // 0.1 s at the earlier 220 Hz is 22 whole cycles, so the expected phase is near 0; the later
    // 221 Hz would give 22.1 cycles, about 0.63 rad.
    EXPECT_NEAR(parray[0][1].phase, static_cast<float>(std::fmod(0.1 * 220, 1.0) * kTwoPi), 1e-3);
}

TEST_F(SpearFramesTest, RefusesBrokenFilesAndLeavesTheTableEmpty) {
    const std::string h = "par-text-frame-format point-type index frequency amplitude partials-count 2 ";
    const BadFile cases[] = {
        {"no frame-count", h + "frame-data 0.1 1 0 100 1", "Lumentrove > file sub-type not recognized"},
        {"no frame-data", h + "frame-count 1 0.1 1 0 100 1", "Lumentrove > file sub-type not recognized"},
        {"frames beyond the file", h + "frame-count 99 frame-data 0.1 1 0 100 1",
         "Lumentrove > frame-count 99 does not fit the file"},
        {"negative frames", h + "frame-count -2 frame-data", "Lumentrove > frame-count -2 does not fit the file"},
        {"points beyond the file", h + "frame-count 1 frame-data 0.1 5 0 100 1",
         "Lumentrove > frame 0: 5 points do not fit the file"},
        {"partials beyond any file", "par-text-frame-format partials-count 2000000000 frame-count 0 frame-data",
         "Lumentrove > partials-count 2000000000 does not fit the file"},
        {"word for an index", h + "frame-count 1 frame-data 0.1 1 first 100 1",
         "Lumentrove > not a number: \"first\" (word 13)"},
        {"word for a time", h + "frame-count 1 frame-data soon 1 0 100 1",
         "Lumentrove > not a number: \"soon\" (word 11)"},
    };
    for (const BadFile& c : cases) {
        SetUp();
        EXPECT_EQ(read_spear_frames(tokenize_text(c.text)), -1) << c.name;
        EXPECT_TRUE(said_line(c.message)) << c.name << "\n" << said();
        EXPECT_EQ(partials, 0) << c.name;
    }
    // The passes are called directly here to change the partial count between them; the file says
    // 3, and the second pass must refuse 4.
    SetUp();
    TokenStream ts = tokenize_text(kFrames);
    ASSERT_EQ(visit_spearrffile(ts), 0);
    npoints.assign(200, 0);
    partials = 4;  // a header the second pass would read differently
    EXPECT_EQ(revisit_spearrffile(ts), -1);
}

// Files read in many stretches side by side give the table of one stretch read in order, bit for bit, and a
// word that is no number in a late stretch is reported as the reading in order reports it.
TEST_F(SpearFramesTest, StretchesReadSideBySideGiveTheTableOfOneStretch) {
    // The length appended is the one snprintf returns, which counts the whole formatted text, so
    // each piece must stay below the buffer's 96 characters.
    auto add = [](std::string& s, const char* fmt, auto... v) {
        char b[96];
        s.append(b, static_cast<std::size_t>(std::snprintf(b, sizeof b, fmt, v...)));
    };
    std::string partials_file = "par-text-partials-format\npartials-count 300\npartials-data\n";
    for (int i = 0; i < 300; ++i) {
        add(partials_file, "%d 40 0 1\n", i);
        for (int j = 0; j < 40; ++j)
            add(partials_file, "%.3f %.2f %.3f\n", 0.01 * j + 0.001 * i, 100 + i + 0.37 * j, 0.001 * (j % 9 + 1));
    }
    std::string frames_file = "par-text-frame-format\npartials-count 50\nframe-count 400\nframe-data\n";
    for (int k = 0; k < 400; ++k) {
        int n = 10 + k % 30;
        add(frames_file, "%.2f %d", 0.01 * k, n);
        // Steps of 3 modulo 50 repeat only after 50 points, and a frame has at most 39, so no
        // partial occurs twice in one frame.
        for (int j = 0; j < n; ++j) add(frames_file, " %d %.1f 0.01", (k * 7 + j * 3) % 50, 200.5 + j);
        frames_file += "\n";
    }
    std::string lines;  // what the last read printed
    // Reads with the given stretch size, then sets it back to 4 MiB so that later tests are not
    // affected. The table is returned as a copy because the next read replaces the global one, and
    // only the text printed by this read goes into lines.
    auto read = [&](const std::string& text, bool frames, std::size_t stretch) {
        SetUp();
        std::size_t before = said().size();
        reader_stretch_bytes = stretch;
        int r = frames ? read_spear_frames(tokenize_text(text)) : read_spear_partials(tokenize_text(text));
        reader_stretch_bytes = std::size_t{4} << 20;
        lines = said().substr(before);
        EXPECT_EQ(r, r < 0 ? -1 : 0);
        return std::make_pair(r, parray);
    };
    // Comparing bit patterns is stricter than ==, which takes 0.0 and -0.0 as equal.
    auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    auto same = [&](const std::vector<std::vector<Breakpoint>>& a, const std::vector<std::vector<Breakpoint>>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i].size() != b[i].size()) return false;
            for (std::size_t j = 0; j < a[i].size(); ++j) {
                const Breakpoint &x = a[i][j], &y = b[i][j];
                if (bits(x.time) != bits(y.time) || bits(x.freq) != bits(y.freq) || bits(x.amp) != bits(y.amp) ||
                    bits(x.phase) != bits(y.phase) || x.selected != y.selected)
                    return false;
            }
        }
        return true;
    };
    for (bool frames : {false, true}) {
        const std::string& text = frames ? frames_file : partials_file;
        // A stretch of 1 GiB holds either file whole, while 512 bytes cut the partials file, over
        // 200 kB long, into hundreds of pieces.
        auto one = read(text, frames, std::size_t{1} << 30);
        // Saved now, because the second read overwrites these globals.
        float lo = minfreq, hi = maxfreq, top = maxamp;
        auto many = read(text, frames, 512);
        ASSERT_EQ(one.first, 0);
        ASSERT_EQ(many.first, 0);
        EXPECT_TRUE(same(one.second, many.second)) << (frames ? "frames" : "partials");
        EXPECT_EQ(minfreq, lo);
        EXPECT_EQ(maxfreq, hi);
        EXPECT_EQ(maxamp, top);
        // Two bad words, the first of them the one reported.
        std::string bad = text;
        bad[bad.rfind(' ') + 1] = 'y';
        // The first word past the middle of the file is spoiled as well as the last word. The
        // stretch with the last one may be finished first, yet the x word must be the one
        // reported.
        bad[bad.find(' ', bad.size() / 2) + 1] = 'x';
        read(bad, frames, std::size_t{1} << 30);
        std::string in_order = lines;
        read(bad, frames, 512);
        EXPECT_EQ(lines, in_order);
        EXPECT_NE(in_order.find("not a number: \"x"), std::string::npos) << in_order;
        EXPECT_EQ(partials, 0);
    }
}

TEST_F(SpearFramesTest, PartialsThatNeverSoundAreDropped) {
    // Index 1 is within the partial count but no frame names it, so it is dropped as empty, not
    // reported as a point left out.
    std::string file = "par-text-frame-format partials-count 3 frame-count 1 frame-data 0.1 2 0 100 1 2 300 1";
    ASSERT_EQ(read_spear_frames(tokenize_text(file)), 0);
    EXPECT_EQ(partials, 2);
    EXPECT_TRUE(said_line("Corrupt partial[1] with 0 points"));
    EXPECT_EQ(said().find("Left out"), std::string::npos);
    EXPECT_FLOAT_EQ(parray[1][0].freq, 300.0f);
}

}  // namespace
