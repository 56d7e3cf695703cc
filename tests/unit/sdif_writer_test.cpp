// The SDIF text export: header, frame grid, sampling rules, selected mode and the round trip through the reader.
#include <stdlib.h>

#include <cmath>
#include <ctime>

#include "core/settings.h"
#include "export_test_support.h"
#include "formats/sdif_reader.h"
#include "formats/sdif_writer.h"

namespace {

struct Row {
    int track;
    double freq, amp, phase;
};
struct Frame {
    std::string time_text;
    double time;
    std::vector<Row> rows;
};

// The 1TRC frames of an SDIF text as this export writes them.
std::vector<Frame> frames_of(const std::string& text) {
    std::vector<Frame> frames;
    TokenStream ts = tokenize_text(text);
    std::vector<std::string_view> words;
    for (TokenCursor c(ts); c.remaining();) words.push_back(c.next());
    for (std::size_t i = 0; i + 3 < words.size(); ++i) {
        if (words[i] != "1TRC" || words[i + 1] != "1") continue;
        Frame f;
        f.time_text = std::string(words[i + 3]);
        f.time = to_double(f.time_text);
        int rows = to_int(words[i + 6]);
        i += 8;
        for (int r = 0; r < rows; ++r, i += 4)
            f.rows.push_back({to_int(words[i]), to_double(words[i + 1]), to_double(words[i + 2]),
                              to_double(words[i + 3])});
        --i;
        frames.push_back(std::move(f));
    }
    return frames;
}

std::time_t fixed_moment() {
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 5;
    tm.tm_hour = 7;
    tm.tm_min = 8;
    tm.tm_sec = 9;
    return timegm(&tm);  // Tuesday, 5 March 2024, 07:08:09 UTC
}

class SdifExport : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        setenv("TZ", "UTC0", 1);
        tzset();
        sdif_clock = fixed_moment;
    }
    void TearDown() override {
        sdif_clock = [] { return std::time(nullptr); };
        ExportTest::TearDown();
    }
    // Runs the export with the given time-step answer; returns the file's text ("" when none was written).
    std::string run(float start, float end, int selected, const std::string& step, const std::string& name = "o") {
        type(path(name) + "\n" + step + "\n");
        sdif(start, end, maxamp, selected, 44100);
        return exists(path(name)) ? slurp(path(name)) : "";
    }
};

}  // namespace

TEST_F(SdifExport, HeaderAndFramesAsWritten) {
    make_table({{{0, 100, -10}, {0.5f, 200, -20}}, {{0.25f, 300, -6}, {1, 300, -6}}});
    parray[0][1].phase = 1;
    parray[1][1].phase = 2;
    const std::string text = run(0, 1, 0, "0.25");
    const std::string expected =
        "SDIF\n\n1NVT\n{\nDate\tTue Mar 5 7:8:9 2024 ;\nTableName\tSinusoidalTracks;\n"
        "WrittenBy\tLumentrove_Version_0.89b5;\n}\n\n\nSDFC\n"
        "\n1TRC\t1\t0\t0.000000\n  1TRC\t0x0004\t1\t4\n"
        "\t1\t100.000000\t0.316228\t0.000000\n"
        "\n1TRC\t1\t0\t0.250000\n  1TRC\t0x0004\t2\t4\n"
        "\t1\t150.000000\t0.177828\t0.500000\n"
        "\t2\t300.000000\t0.501187\t0.000000\n"
        "\n1TRC\t1\t0\t0.500000\n  1TRC\t0x0004\t1\t4\n"
        "\t2\t300.000000\t0.501187\t0.666667\n"
        "\n1TRC\t1\t0\t0.750000\n  1TRC\t0x0004\t1\t4\n"
        "\t2\t300.000000\t0.501187\t1.333333\n"
        "\nENDC\nENDF\n";
    EXPECT_EQ(text, expected);
    // The console shows the dialogue, not the file; debug printing (d) also shows everything written.
    const std::string dialogue = "\nLumentrove > Export all partials to SDIF file\nEnter file name: \n                 "
                                 "Enter time step:\t";
    EXPECT_EQ(printed(), dialogue);
    dbp = 1;
    EXPECT_EQ(run(0, 1, 0, "0.25", "o2"), expected);
    std::string shown = expected;
    shown.insert(shown.find("SDFC\n") + 5, "TIME:\t0.000000\n");
    EXPECT_EQ(printed(), dialogue + shown);
    EXPECT_EQ(numbOfCands, 2);
    EXPECT_EQ(qcandidates[1].active, 1);  // the last frame's samples stay in the candidate list
    EXPECT_FLOAT_EQ(qcandidates[1].time, 0.75f);
    EXPECT_EQ(qcandidates[0].active, 0);
}

// A step below 1 ms becomes 512 / rate and one above a quarter of the end time that quarter; every frame time
// is start + k * step as written, strictly ascending, with no drift over many frames.
TEST_F(SdifExport, TimeGrid) {
    make_table({{{0, 100, -10}, {2, 100, -10}}});
    const struct {
        const char* step;
        double used;
        std::size_t frames;
    } cases[] = {{"1", 0.5, 4}, {"0.0001", 512.0 / 44100, 173}, {"0", 512.0 / 44100, 173}, {"x", 512.0 / 44100, 173},
                 {"0.25", 0.25, 8}};
    for (const auto& c : cases) {
        std::vector<Frame> fs = frames_of(run(0, 2, 0, c.step, std::string("grid") + c.step));
        ASSERT_EQ(fs.size(), c.frames) << c.step;
        for (std::size_t k = 0; k < fs.size(); ++k) EXPECT_NEAR(fs[k].time, k * c.used, 1e-6) << c.step;
    }
    make_table({{{0, 100, -10}, {50, 100, -10}}});
    std::vector<Frame> fs = frames_of(run(0, 50, 0, "0.001", "long"));
    ASSERT_EQ(fs.size(), 50000u);
    char want[32];
    for (std::size_t k = 0; k < fs.size(); ++k) {
        std::snprintf(want, sizeof want, "%f", k * 0.001);
        ASSERT_EQ(fs[k].time_text, want) << k;
    }

    // A table far shorter than the text's microsecond: frames that would repeat a time are left out.
    make_table({{{0, 100, -10}, {2e-6f, 100, -10}}});
    fs = frames_of(run(0, 2e-6f, 0, "1", "tiny"));
    EXPECT_NE(printed().find("ascending time order error present"), std::string::npos);
    ASSERT_GE(fs.size(), 2u);
    for (std::size_t k = 1; k < fs.size(); ++k) EXPECT_GT(fs[k].time, fs[k - 1].time);
}

TEST_F(SdifExport, ActiveFromFirstToBeforeLastBreakpoint) {
    make_table({{{0, 100, -10}, {0.5f, 100, -10}}, {{0, 50, -10}, {1, 50, -10}}, {{0.3f, 70, -10}}});
    std::vector<Frame> fs = frames_of(run(0, 1, 0, "0.05"));
    ASSERT_EQ(fs.size(), 20u);
    for (const Frame& f : fs) {
        bool first = false;
        for (const Row& r : f.rows) {
            first |= r.track == 1;
            EXPECT_NE(r.track, 3);  // a single breakpoint is never active
        }
        EXPECT_EQ(first, f.time < 0.5 - 1e-9) << f.time_text;  // at 0.0 and 0.45, not at 0.5
    }
}

// Frequency, level and phase are interpolated in floats at the frame time, as the breakpoints hold them.
TEST_F(SdifExport, SamplesAreInterpolatedInFloats) {
    make_table({{{0.1f, 440.1f, -10}, {0.7f, 523.3f, -20}}});
    parray[0][1].phase = 3;
    std::vector<Frame> fs = frames_of(run(0, 1, 0, "0.05"));
    int differs_in_doubles = 0, rows = 0;
    for (const Frame& f : fs) {
        if (f.rows.empty()) continue;
        ++rows;
        const float t = static_cast<float>(f.time);
        const float freq = linear_interpolation(t, 0.7f, 0.1f, 523.3f, 440.1f);
        EXPECT_EQ(f.rows[0].freq, to_double(format("%f", freq))) << f.time_text;
        EXPECT_EQ(f.rows[0].amp, to_double(format("%f", db2amp(linear_interpolation(t, 0.7f, 0.1f, -20, -10)))))
            << f.time_text;
        EXPECT_EQ(f.rows[0].phase, to_double(format("%f", linear_interpolation(t, 0.7f, 0.1f, 3, 0)))) << f.time_text;
        const double in_doubles = (f.time - 0.1f) * (523.3f - 440.1f) / (0.7f - 0.1f) + 440.1f;
        differs_in_doubles += format("%f", static_cast<float>(in_doubles)) != format("%f", freq);
    }
    EXPECT_EQ(rows, 12);
    EXPECT_GT(differs_in_doubles, 0);  // the table tells the two ways apart
}

// Frequencies are made positive and limited (20000 Hz for all partials, 22050 Hz for the selection); in
// selected mode a segment counts when one of its ends is selected, the other end at -100 dB.
TEST_F(SdifExport, SelectedSegmentsAndLimits) {
    make_table({{{0, 100, -10}, {1, 100, -20}},
                {{0, 30000, -10}, {1, 30000, -10}},
                {{0, -300, -10}, {1, -300, -10}},
                {{0, 400, -10}, {1, 400, -10}}});
    select_flags(0, {1, 0});
    select_flags(1, {1, 1});
    select_flags(2, {0, 1});
    live_gain = 0.5f;  // the file holds the table's levels whatever the live gain
    std::vector<Frame> sel = frames_of(run(0, 1, 1, "0.25", "sel"));
    ASSERT_EQ(sel.size(), 4u);
    ASSERT_EQ(sel[2].rows.size(), 3u);  // partial 4 has no selected end
    EXPECT_EQ(sel[2].rows[0].track, 1);
    EXPECT_NEAR(sel[2].rows[0].amp, db2amp(-55), 1e-6);  // -10 and -100 dB, halfway
    EXPECT_NEAR(sel[0].rows[0].amp, db2amp(-10), 1e-6);
    EXPECT_DOUBLE_EQ(sel[2].rows[1].freq, 22050);
    EXPECT_DOUBLE_EQ(sel[2].rows[2].freq, 300);
    EXPECT_NEAR(sel[2].rows[2].amp, db2amp(-55), 1e-6);

    std::vector<Frame> all = frames_of(run(0, 1, 0, "0.25", "all"));
    ASSERT_EQ(all.size(), 4u);
    ASSERT_EQ(all[2].rows.size(), 4u);
    EXPECT_NEAR(all[2].rows[0].amp, db2amp(-15), 1e-6);
    EXPECT_DOUBLE_EQ(all[2].rows[1].freq, 20000);
    EXPECT_DOUBLE_EQ(all[2].rows[2].freq, 300);
}

TEST_F(SdifExport, CancelAndPartialLimit) {
    make_table({{{0, 100, -10}, {1, 100, -10}}});
    EXPECT_EQ(run(0, 1, 0, "-c"), "");
    EXPECT_NE(printed().find("Enter time step:\tCommand cancelled\n"), std::string::npos);
    EXPECT_FALSE(exists(path("o")));

    std::vector<std::vector<Breakpoint>> many(2050, {Breakpoint{0, 100, -10}, Breakpoint{1, 100, -10}});
    parray = many;
    partials = 2050;
    npoints.assign(partials + kSpareEntries, 2);
    allocate_side_arrays();
    std::vector<Frame> fs = frames_of(run(0, 1, 0, "0.25", "many"));
    EXPECT_EQ(printed().rfind("\nLumentrove > Export all partials to SDIF file\n"
                              "Lumentrove > only the first 2047 of 2050 partials are exported\nEnter file name: \n",
                              0),
              0u);
    EXPECT_EQ(numbOfCands, 2047);
    ASSERT_EQ(fs.size(), 4u);
    ASSERT_EQ(fs[0].rows.size(), 2047u);
    EXPECT_EQ(fs[0].rows.back().track, 2047);
}

namespace {

// The SDIF reader's end treatment of the levels: first, next-to-last, last.
float end_treated(float amp, int j, int n) {
    if (j == n - 2 && amp > -64) return amp - 36;
    if (j == n - 1 && amp > -140) return -140;
    if (j == 0) return amp - 6;
    return amp;
}

}  // namespace

// A corpus harmonic analysis exported on a 10 ms grid and read back as sinusoidal tracks: every track comes
// back with one breakpoint per frame in which it sounds, at the source's interpolated frequency and level (the
// reader's end treatment taken into account; the live gain plays no part).
TEST_F(SdifExport, RoundTripThroughTheReader) {
    auto hrm = [](const TokenStream& ts, int type) { return type == kTypeSdifHrm ? read_sdif_tracks(ts, type) : -1; };
    ASSERT_EQ(load_back(TEST_DATA_DIR "/africa.hrm.sdif.txt", hrm), 0);
    allocate_side_arrays();
    const auto before = parray;
    float start = 1e9, end = 0;
    for (const auto& p : before) {
        start = std::min(start, p.front().time);
        end = std::max(end, p.back().time);
    }
    const double step = 0.01;
    const std::string text = run(start, end, 0, "0.01", "africa");
    ASSERT_FALSE(text.empty());
    const std::string name = path("africa");
    auto trc = [](const TokenStream& ts, int type) { return type == kTypeSdifTrc ? read_sdif_tracks(ts, type) : -1; };
    ASSERT_EQ(load_back(name, trc), 0);
    ASSERT_EQ(parray.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        const auto& src = before[i];
        std::vector<Breakpoint> want;
        for (long k = 0;; ++k) {
            const double grid = start + k * step;
            if (!(grid < end)) break;
            const float t = static_cast<float>(grid);  // the partials are sampled at the frame time as a float
            if (!(src.front().time <= t && t < src.back().time)) continue;
            std::size_t j = 1;
            while (src[j].time <= t) ++j;
            double u = (t - src[j - 1].time) / (src[j].time - src[j - 1].time);
            Breakpoint b;
            b.time = t;
            b.freq = static_cast<float>(src[j - 1].freq + u * (src[j].freq - src[j - 1].freq));
            b.amp = static_cast<float>(src[j - 1].amp + u * (src[j].amp - src[j - 1].amp));
            want.push_back(b);
        }
        const auto& got = parray[i];
        ASSERT_EQ(got.size(), want.size()) << i;
        const int n = static_cast<int>(want.size());
        for (int j = 0; j < n; ++j) {
            EXPECT_NEAR(got[j].time, want[j].time, 1e-5) << i << "/" << j;
            EXPECT_NEAR(got[j].freq, want[j].freq, 1e-5 * want[j].freq + 1e-6) << i << "/" << j;
            // Levels above 1/100 linear, written to the millionth, come back to a thousandth of a decibel.
            float expect_db = end_treated(want[j].amp, j, n);
            if (db2amp(want[j].amp) > 1e-2) {
                EXPECT_NEAR(got[j].amp, expect_db, 1e-3) << i << "/" << j;
            }
        }
    }
}
