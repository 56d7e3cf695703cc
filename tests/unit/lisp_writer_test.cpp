// The LISP partial-list exports: layout, name rules, selection runs and the round trip through the reader.
#include <unistd.h>

#include <cmath>

#include "export_test_support.h"
#include "formats/lisp_reader.h"
#include "formats/lisp_writer.h"

using LispExport = ExportTest;

namespace {

// Each point is {time, frequency, level}. Values such as 0.5, 200.25 and 1.25 are exact in binary,
// so their three-decimal text does not hinge on rounding.
void two_partials() {
    make_table({{{0, 100, -10}, {0.5f, 200.25f, -20.5f}}, {{1, 300, -3}, {1.25f, 301, -4}, {1.5f, 302, -90}}});
}

}  // namespace

TEST_F(LispExport, AllPartialsLayout) {
    two_partials();
    // With this set, two dots precede the tab in the expected text; NameRules exports the same two
    // partials without setting it and expects none.
    verbose = 1;
    const std::string base = path("out");
    // The answer has to be queued before the call, which reads it as its file name.
    type(base + "\n");
    std::string fname;
    audiosculpt3d(fname);
    EXPECT_EQ(fname, base + ".pt");
    EXPECT_EQ(printed(), "Enter file name (w/o extension): Exporting 2 partials to: " + base + ".pt\n..\tdone\n");
    // Numbers are padded to nine characters with three decimals. Each POINTS list closes itself,
    // and the last parenthesis closes PARTIALS.
    EXPECT_EQ(slurp(base + ".pt"),
              "( PARTIALS\t2\n"
              "( POINTS\t2\n"
              "    0.000\t  100.000\t  -10.000\n"
              "    0.500\t  200.250\t  -20.500\n"
              ")\n"
              "( POINTS\t3\n"
              "    1.000\t  300.000\t   -3.000\n"
              "    1.250\t  301.000\t   -4.000\n"
              "    1.500\t  302.000\t  -90.000\n"
              ")\n"
              ")\n");
}

// Too short answers and bare extensions are passed over silently; "-c" cancels; nothing is written for either.
TEST_F(LispExport, NameRules) {
    two_partials();
    char old_cwd[4096];
    ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
    // The answers below are bare names, so the working directory decides where the files land.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    const struct {
        const char* answer;
        const char* said;      // after the prompt
        const char* written;   // the file made, or ""
    } cases[] = {
        {"a", "", ""},
        {".p", "", ""},
        {".pt", "", ""},
        {"-c", "Command cancelled\n", ""},
        {"ab", "Exporting 2 partials to: ab.pt\n\tdone\n", "ab.pt"},
        {".abc", "Exporting 2 partials to: .abc.pt\n\tdone\n", ".abc.pt"},
    };
    for (const auto& c : cases) {
        type(std::string(c.answer) + "\n");
        // A marker value: a refused or cancelled answer must leave the caller's string alone.
        std::string fname = "untouched";
        audiosculpt3d(fname);
        EXPECT_EQ(printed(), std::string("Enter file name (w/o extension): ") + c.said) << c.answer;
        // Counted before the removal below, which empties the directory again for the next case.
        std::size_t files = std::distance(std::filesystem::directory_iterator(dir), {});
        if (*c.written) {
            EXPECT_EQ(fname, c.written);
            EXPECT_TRUE(exists(c.written));
            std::filesystem::remove(c.written);
        } else {
            EXPECT_EQ(fname, "untouched") << c.answer;
            EXPECT_EQ(files, 0u) << c.answer;
        }
    }
    // The working directory belongs to the whole process, so later tests depend on this. The loop
    // uses only EXPECT checks, so a mismatch there still gets here.
    ASSERT_EQ(chdir(old_cwd), 0);
}

TEST_F(LispExport, SelectionRuns) {
    make_table({{{0, 50, -1}, {1, 50, -1}, {2, 50, -1}},
                {{0, 100, -10}, {0.1f, 110, -11}, {0.2f, 120, -12}, {0.3f, 130, -13}, {0.4f, 140, -14}},
                {{0, 200, -20}, {0.5f, 210, -21}, {1, 220, -22}}});
    // One flag per point: points 0 to 2 form a run. Partial 0 gets no flags and must not appear in
    // the file.
    select_flags(1, {1, 1, 1, 0, 0});
    select_flags(2, {0, 1, 1});
    const std::string base = path("sel");
    type(base + "\n");
    audiosculpt3ds();
    EXPECT_EQ(printed(), "Enter file name (w/o sufix): Exporting selections to: " + base + ".pt\n"
                         "Number of candidates: 2\n"
                         "Exporting 2 selections to: " + base + ".pt\n\tdone\n");
    // Runs keep their original times: the second starts at 0.500 and is not shifted to zero.
    EXPECT_EQ(slurp(base + ".pt"),
              "( PARTIALS\t2\n"
              "( POINTS\t3\n"
              "    0.000\t  100.000\t  -10.000\n"
              "    0.100\t  110.000\t  -11.000\n"
              "    0.200\t  120.000\t  -12.000\n"
              ")\n"
              "( POINTS\t2\n"
              "    0.500\t  210.000\t  -21.000\n"
              "    1.000\t  220.000\t  -22.000\n"
              ")\n"
              ")\n");

    // One run: "selection" and a blank.
    select_flags(1, {0, 0, 0, 0, 0});
    // Partial 2 still has its flags from above, so its points 1 and 2 are the one run left.
    type(base + "1\n");
    audiosculpt3ds();
    EXPECT_NE(printed().find("Exporting 1 selection  to: " + base + "1.pt\n\tdone\n"), std::string::npos);

    // Nothing qualifies: the two lines, no file left.
    select_flags(2, {1, 0, 1});
    // Points 0 and 2 are now flagged with a gap between them. The expected count of 0 shows that a
    // lone point is no candidate.
    type(base + "2\n");
    audiosculpt3ds();
    EXPECT_EQ(printed(), "Enter file name (w/o sufix): Exporting selections to: " + base + "2.pt\n"
                         "Number of candidates: 0\nSelection doesn't meet criteria\nProgram found nothing to export\n"
                         "\tdone\n");
    EXPECT_FALSE(exists(base + "2.pt"));
}

namespace {

// The reader's level shaping by position: next-to-last, last, first.
float shaped(float amp, int j, int n) {
    // The order of the tests matters for short partials. With n = 2, point 0 is also next-to-last:
    // -10 becomes -28, not -16, while -40 fails this test and falls through to the first-point
    // rule, giving -46.
    if (j == n - 2 && amp > -32) return amp - 18;
    if (j == n - 1 && amp > -90) return -90;
    if (j == 0) return amp - 6;
    return amp;
}

}  // namespace

// A corpus list read, written and read again keeps its partials to the written millisecond, millihertz and
// millibel, with the reader's shaping applied once more to the levels.
TEST_F(LispExport, RoundTripThroughTheReader) {
    auto lisp = [](const TokenStream& ts, int type) { return type == kTypeLisp ? read_lisp_file(ts) : -1; };
    ASSERT_EQ(load_back(TEST_DATA_DIR "/bell.pt", lisp), 0);
    // A copy, because the second load replaces the table.
    const auto before = parray;
    // Keeps the comparison from passing on an empty or nearly empty table.
    ASSERT_GT(before.size(), 50u);
    const std::string base = path("bell");
    type(base + "\n");
    std::string fname;
    audiosculpt3d(fname);
    ASSERT_EQ(load_back(fname, lisp), 0);
    ASSERT_EQ(parray.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        // Must stop the test on a mismatch, since the loop below indexes both partials by the same
        // j.
        ASSERT_EQ(parray[i].size(), before[i].size()) << i;
        const int n = static_cast<int>(before[i].size());
        for (int j = 0; j < n; ++j) {
            // Three decimals round by at most 0.0005; the rest is room for float error.
            EXPECT_NEAR(parray[i][j].time, before[i][j].time, 6e-4) << i << "/" << j;
            // Float spacing grows with the value, hence the relative part: at 10000 Hz it adds
            // 0.01.
            EXPECT_NEAR(parray[i][j].freq, before[i][j].freq, 6e-4 + 1e-6 * before[i][j].freq) << i << "/" << j;
            EXPECT_NEAR(parray[i][j].amp, shaped(before[i][j].amp, j, n), 6e-4) << i << "/" << j;
        }
    }
}
