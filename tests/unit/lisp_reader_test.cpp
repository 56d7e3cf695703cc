// Type detection from the opening words, and the LISP partial-list reader.
#include <sys/stat.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include "formats/detect.h"
#include "formats/lisp_reader.h"
#include "formats/side_by_side.h"
#include "test_support.h"

using Detect = ConsoleTest;
using Lisp = ConsoleTest;

TEST_F(Detect, TypeCodesAndEchoes) {
    struct Case {
        const char* text;
        int code;
        const char* echo;
    } cases[] = {
        {"( PARTIALS 3", 0, ""},
        {"(PARTIALS 3", -1, ""},
        {"( POINTS 3", -1, ""},
        {"par-text-partials-format\npoint-type time frequency amplitude", 4,
         "par-text-partials-format\npoint-type\nsuccess!\n"},
        {"par-text-frame-format point-type", 5, "par-text-frame-format\n5\npoint-type\nsuccess!\n"},
        {"par-text-frame-format partials-count", -1, "par-text-frame-format\n5\npartials-count\n"},
        {"SDIF 1NVT { TableName SinusoidalTracks; } SDFC 1TRC 1 0 0.02", 1,
         "SDIF\nSDIF\n1NVT\nSinusoidalTracks;\nSDFC\n1TRC\nsuccess!\n"},
        {"SDIF 1NVT { TableName HarmonicTracks; } SDFC 1HRM", 2, "SDIF\nSDIF\n1NVT\nHarmonicTracks;\nSDFC\n1HRM\nsuccess!\n"},
        {"SDIF 1NVT { TableName HarmonicTracks; } SDFC 1TRC", -1, "SDIF\nSDIF\n1NVT\nHarmonicTracks;\nSDFC\n1TRC\n"},
        {"SDIF SDFC 1FQ0 1 1 0.02", 3, "SDIF\nSDIF\n1FQ0\nsuccess!\n"},
        // no name table, as the SDIF text tools write it: the first frame's signature decides
        {"SDIF SDFC 1TRC 1 1 0", 1, "SDIF\nSDIF\n1TRC\nsuccess!\n"},
        {"SDIF SDFC 1HRM 1 1 0", 2, "SDIF\nSDIF\n1HRM\nsuccess!\n"},
        {"SDIF SDFC 1MRK 1 1 0", -1, "SDIF\nSDIF\n1MRK\n"},
        {"SDIF 1TYP { 1MTD 1TRC } SDFC 1TRC", -1, "SDIF\nSDIF\n{\n"},
        {"SDIF 1NVT { TableName Chords; } SDFC 1MRK", 0, "SDIF\nSDIF\n1NVT\nChords;\nSDFC\n1MRK\nsuccess!\n"},
        {"SDIF 1NVT { Date today", -1, "SDIF\nSDIF\n1NVT\n"},  // ends before a table name
        {"hello world", -1, "hello\n"},
        {"", -1, ""},
    };
    for (const auto& c : cases) {
        TokenStream ts = tokenize_text(c.text);
        EXPECT_EQ(detect_filetype(ts), c.code) << c.text;
        EXPECT_EQ(printed(), c.echo) << c.text;
    }
}

TEST(Tokens, NumbersConvertLikeTheCLibrary) {
    struct Case {
        const char* word;
        double value;
        int integer;
    } cases[] = {{"1.5", 1.5, 1},   {"-2.25e1", -22.5, -2}, {"+3", 3, 3},     {"0x10", 16, 0}, {"12abc", 12, 12},
                 {"abc", 0, 0},     {".5", 0.5, 0},         {"1e", 1, 1},     {"7)", 7, 7},    {"-", 0, 0},
                 {"99999999999", 99999999999.0, 2147483647}, {"-99999999999", -99999999999.0, -2147483647 - 1}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(to_double(c.word), c.value) << c.word;
        EXPECT_EQ(to_int(c.word), c.integer) << c.word;
    }
    EXPECT_TRUE(std::isinf(to_double("inf")));
    EXPECT_TRUE(std::isnan(to_double("nan")));
}

TEST(Tokens, WordsAndStaleReads) {
    TokenStream ts = tokenize_text("  a\tbb\n\r\vccc  ");
    ASSERT_EQ(ts.count, 3u);
    TokenCursor c(ts);
    EXPECT_EQ(c.next(), "a");
    EXPECT_TRUE(c.skip(1));
    EXPECT_EQ(c.next(), "ccc");
    EXPECT_EQ(c.next(), "ccc");  // past the end the last word stays in force
    EXPECT_TRUE(c.at_end());
    c.rewind();
    EXPECT_FALSE(c.skip(4));
}

TEST(Tokens, OnlyRegularFilesAreRead) {
    const std::string dir = ::testing::TempDir() + "lumentrove-read-file";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string fifo = dir + "/fifo", plain = dir + "/plain.pt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(plain) << "( PARTIALS 0 )";
    std::string text = "untouched";
    // A device or a pipe would be read without end (a FIFO without a writer would not even open).
    for (const std::string& path : {std::string("/dev/zero"), fifo, dir, dir + "/missing"})
        EXPECT_FALSE(read_file(path, text)) << path;
    EXPECT_EQ(text, "untouched");
    ASSERT_TRUE(read_file(plain, text));
    EXPECT_EQ(text, "( PARTIALS 0 )");
    // Mapped in place the same way: nothing but a regular file, whose words a cursor then reads; an empty one
    // has none.
    TokenStream ts = tokenize_text("untouched");
    for (const std::string& path : {std::string("/dev/zero"), fifo, dir, dir + "/missing"})
        EXPECT_FALSE(map_file(path, ts)) << path;
    EXPECT_EQ(ts.count, 1u);
    ASSERT_TRUE(map_file(plain, ts));
    ASSERT_EQ(ts.count, 4u);
    TokenCursor c(ts);
    c.skip(2);
    EXPECT_EQ(c.next(), "0");
    std::ofstream(dir + "/empty.pt").flush();
    ASSERT_TRUE(map_file(dir + "/empty.pt", ts));
    EXPECT_EQ(ts.count, 0u);
    std::filesystem::remove_all(dir);
}

// Reads a LISP list from text; returns the reader's result.
static int read_lisp(const std::string& text) {
    TokenStream ts = tokenize_text(text);
    return read_lisp_file(ts);
}

TEST_F(Lisp, AmplitudeShapingByPosition) {
    ASSERT_EQ(read_lisp("( PARTIALS 3\n"
                        "( POINTS 3 0 100 -20 0.1 100 -20 0.2 100 -20 )\n"
                        "( POINTS 2 0 200 -20 0.1 200 -20 )\n"
                        "( POINTS 2 0 300 -40 0.1 300 -40 )\n)"),
              0);
    ASSERT_EQ(partials, 3);
    const float expected[3][3] = {{-26, -38, -90}, {-38, -90, 0}, {-40, -90, 0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < npoints[i]; ++j) EXPECT_FLOAT_EQ(parray[i][j].amp, expected[i][j]) << i << "," << j;
    EXPECT_FLOAT_EQ(maxamp, -26);
    EXPECT_NE(printed().find("Importing 3 partials\n"), std::string::npos);
}

TEST_F(Lisp, FrequenciesAreClampedAndPhasesContinue) {
    ASSERT_EQ(read_lisp("( PARTIALS 1 ( POINTS 3 0 2 -10 0.0025 100 -10 0.5 30000 -10 ) )"), 0);
    EXPECT_FLOAT_EQ(parray[0][0].freq, 4);
    EXPECT_FLOAT_EQ(parray[0][2].freq, 22050);
    EXPECT_FLOAT_EQ(maxfreq, 22050);
    EXPECT_FLOAT_EQ(minfreq, 4);
    EXPECT_FLOAT_EQ(parray[0][0].phase, 0);
    EXPECT_NEAR(parray[0][1].phase, 0.01 * kTwoPi, 1e-5);  // 0.0025 s at 4 Hz
}

TEST_F(Lisp, BlockCounts) {
    struct Case {
        const char* text;
        int result, partials;
    } cases[] = {
        // a one-point block is dropped: 1, 5, 5 in three declared blocks leave two of five points
        {"( PARTIALS 3 ( POINTS 1 0 1 1 ) ( POINTS 5 0 1 1 1 1 1 2 1 1 3 1 1 4 1 1 )"
         " ( POINTS 5 0 1 1 1 1 1 2 1 1 3 1 1 4 1 1 ) )", 0, 2},
        // five declared, three held: three loaded
        {"( PARTIALS 5 ( POINTS 2 0 1 1 1 1 1 ) ( POINTS 2 0 1 1 1 1 1 ) ( POINTS 2 0 1 1 1 1 1 ) )", 0, 3},
        // two declared, three held: corrupt
        {"( PARTIALS 2 ( POINTS 2 0 1 1 1 1 1 ) ( POINTS 2 0 1 1 1 1 1 ) ( POINTS 2 0 1 1 1 1 1 ) )", -1, 0},
        // a block that claims more points than the file holds: corrupt, not padded with stale words
        {"( PARTIALS 1 ( POINTS 3 0 100 -10 )\n)", -1, 0},
        // a negative count: corrupt
        {"( PARTIALS 2 ( POINTS -4 0 1 1 ) ( POINTS 2 0 1 1 1 1 1 ) )", -1, 0},
        // every block dropped: an empty table
        {"( PARTIALS 2 ( POINTS 0 ) ( POINTS 1 0 1 1 ) )", 0, 0},
        // the closing parenthesis of a block missing: the next "(" is taken as read
        {"( PARTIALS 2 ( POINTS 2 0 1 1 1 1 1 ( POINTS 2 0 1 1 1 1 1 ) )", 0, 2},
            // numbers beyond what a float holds, or not numbers at all: corrupt, not infinity or NaN in the table
        {"( PARTIALS 1 ( POINTS 2 0 1e999 -10 0.1 100 -10 ) )", -1, 0},
        {"( PARTIALS 1 ( POINTS 2 0 100 nan 0.1 100 -10 ) )", -1, 0},
        // beyond the other readers' bounds: a level above 400 dB (1e30 dB has an infinite linear amplitude),
        // a time or a frequency beyond a file's magnitudes
        {"( PARTIALS 1 ( POINTS 2 0 100 1e30 0.1 100 -10 ) )", -1, 0},
        {"( PARTIALS 1 ( POINTS 2 0 100 -10 0.1 100 400.5 ) )", -1, 0},
        {"( PARTIALS 1 ( POINTS 2 0 100 -10 2e9 100 -10 ) )", -1, 0},
        {"( PARTIALS 1 ( POINTS 2 0 -3e9 -10 0.1 100 -10 ) )", -1, 0},
        {"( PARTIALS 1 ( POINTS 2 0 100 400 0.1 100 -1e9 ) )", 0, 1},  // the bounds themselves load
        // a huge declared count does not allocate for it
        {"( PARTIALS 2000000000 ( POINTS 2 0 1 1 1 1 1 ) )", 0, 1},
    };
    for (const auto& c : cases) {
        reset_table();
        int r = read_lisp(c.text);
        EXPECT_EQ(r, c.result) << c.text;
        std::string text = printed();
        if (c.result < 0) {
            EXPECT_NE(text.find("Error: Analysis file corrupt! Exiting...\n"), std::string::npos) << c.text;
            EXPECT_EQ(partials, 0) << c.text;
            continue;
        }
        EXPECT_EQ(partials, c.partials) << c.text;
        for (int i = 0; i < partials; ++i) EXPECT_EQ(static_cast<int>(parray[i].size()), npoints[i]);
    }
}

// Blocks too short to make a partial are left out with one line saying how many; a file that simply holds fewer
// blocks than it declares leaves nothing out.
TEST_F(Lisp, ShortBlocksLeftOutAreNamedInOneLine) {
    const struct {
        const char* text;
        const char* line;  // nullptr: no such line
    } cases[] = {
        {"( PARTIALS 3 ( POINTS 2 0 1 1 1 1 1 ) ( POINTS 1 0 1 1 ) ( POINTS 2 0 1 1 1 1 1 ) )",
         "Left out 1 partial with fewer than two points\n"},
        {"( PARTIALS 3 ( POINTS 0 ) ( POINTS 1 0 1 1 ) ( POINTS 2 0 1 1 1 1 1 ) )",
         "Left out 2 partials with fewer than two points\n"},
        {"( PARTIALS 5 ( POINTS 2 0 1 1 1 1 1 ) ( POINTS 2 0 1 1 1 1 1 ) )", nullptr},
        {"( PARTIALS 1 ( POINTS 2 0 1 1 1 1 1 ) )", nullptr},
    };
    for (const auto& c : cases) {
        reset_table();
        out.str("");
        ASSERT_EQ(read_lisp(c.text), 0) << c.text;
        const std::string text = printed();
        if (c.line) EXPECT_NE(text.find(c.line), std::string::npos) << text;
        else EXPECT_EQ(text.find("Left out"), std::string::npos) << text;
    }
}

// A list read in many stretches side by side gives the table of one stretch read in order, bit for bit:
// dropped one-point blocks and blocks whose closing word is the next one's "(" included.
TEST_F(Lisp, StretchesReadSideBySideGiveTheTableOfOneStretch) {
    std::string text = "( PARTIALS 300\n";
    char line[96];
    bool opened = false;  // the last block's closing word opened this one
    for (int p = 0; p < 300; ++p) {
        int n = p % 17 == 5 ? 1 : 3 + p % 11;
        text += opened ? " POINTS " : "( POINTS ";
        text += std::to_string(n) + "\n";
        for (int j = 0; j < n; ++j) {
            std::snprintf(line, sizeof line, "%.3f %.2f %.1f\n", 0.01 * j + 0.002 * p, 90.0 + 13.7 * p + j, -20.0 - j);
            text += line;
        }
        opened = p % 7 == 3 && n > 1;
        text += opened ? "(" : ")\n";
    }
    text += ")\n";
    auto read = [&](std::size_t stretch) {
        SetUp();
        reader_stretch_bytes = stretch;
        EXPECT_EQ(read_lisp(text), 0);
        reader_stretch_bytes = std::size_t{4} << 20;
        return std::make_tuple(parray, minfreq, maxfreq, maxamp);
    };
    auto one = read(std::size_t{1} << 30), many = read(64);
    const auto &a = std::get<0>(one), &b = std::get<0>(many);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 250u);
    auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].size(), b[i].size()) << i;
        for (std::size_t j = 0; j < a[i].size(); ++j) {
            EXPECT_EQ(bits(a[i][j].time), bits(b[i][j].time)) << i << " " << j;
            EXPECT_EQ(bits(a[i][j].freq), bits(b[i][j].freq)) << i << " " << j;
            EXPECT_EQ(bits(a[i][j].amp), bits(b[i][j].amp)) << i << " " << j;
            EXPECT_EQ(bits(a[i][j].phase), bits(b[i][j].phase)) << i << " " << j;
        }
    }
    EXPECT_EQ(std::get<1>(one), std::get<1>(many));
    EXPECT_EQ(std::get<2>(one), std::get<2>(many));
    EXPECT_EQ(std::get<3>(one), std::get<3>(many));
}

TEST_F(Lisp, TimeOrderRepairIsOnePass) {
    struct Case {
        const char* text;
        float times[4];
        const char* stars;
    } cases[] = {
        {"( PARTIALS 1 ( POINTS 4 0.0 1 1 0.2 1 1 0.1 1 1 0.3 1 1 ) )", {0.0f, 0.1f, 0.2f, 0.3f}, "*\n"},
        {"( PARTIALS 1 ( POINTS 3 0.3 1 1 0.2 1 1 0.1 1 1 ) )", {0.2f, 0.1f, 0.3f, 0}, "**\n"},
    };
    for (const auto& c : cases) {
        reset_table();
        ASSERT_EQ(read_lisp(c.text), 0);
        for (int j = 0; j < npoints[0]; ++j) EXPECT_FLOAT_EQ(parray[0][j].time, c.times[j]) << c.text << j;
        std::string text = printed();
        EXPECT_EQ(text.substr(text.size() - std::string(c.stars).size()), c.stars);
    }
}

TEST_F(Lisp, ShippedExampleLoads) {
    TokenStream ts;
    ASSERT_TRUE(read_file(std::string(TEST_DATA_DIR) + "/bell.pt", ts.text));
    tokenize(ts);
    ASSERT_EQ(detect_filetype(ts), 0);
    ASSERT_EQ(read_lisp_file(ts), 0);
    allocate_side_arrays();
    EXPECT_EQ(partials, 81);
    EXPECT_NE(printed().find("Left out 1 partial with fewer than two points\n"), std::string::npos);
    EXPECT_STREQ(check_table(), "");
}
