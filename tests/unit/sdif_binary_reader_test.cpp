// The binary SDIF reader: real analyses against their text twins, bandwidth-enhanced partials, refused kinds of
// file, and a table of cut and corrupted variants of a small file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "formats/detect.h"
#include "formats/sdif_binary_format.h"
#include "formats/sdif_binary_reader.h"
#include "formats/sdif_reader.h"
#include "reader_test_support.h"

namespace {

// The read is checked with EXPECT because a gtest ASSERT cannot stand in a function that returns a
// value. A missing file marks the test as failed, and the caller still gets whatever bytes there
// are.
std::string data_file(const std::string& name) {
    std::string bytes;
    EXPECT_TRUE(read_file(std::string(TEST_DATA_DIR) + "/" + name, bytes)) << name;
    return bytes;
}

using Table = std::vector<std::vector<Breakpoint>>;

// ---- building small binary files ----

void be32(std::string& s, std::uint32_t v) {
    unsigned char b[4];
    put_be32(b, v);
    s.append(reinterpret_cast<char*>(b), 4);
}
void be64f(std::string& s, double v) {
    unsigned char b[8];
    put_be_double(b, v);
    s.append(reinterpret_cast<char*>(b), 8);
}
// The bits are copied as they are, so a NaN or an infinity reaches the file unchanged, which the
// corrupted variants rely on. Passing the float to be32 directly would convert it to an integer
// instead of writing a float32.
void be32f(std::string& s, float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    be32(s, u);
}
// Copies exactly four characters and no terminating zero, so the argument must hold at least four.
void sig(std::string& s, const char* four) { s.append(four, 4); }

// A matrix of float32 rows, padded.
std::string matrix(const char* msig, const std::vector<std::vector<float>>& rows, std::size_t cols = 4) {
    // The header is four words of 4 bytes: signature, data type, rows and columns. A row shorter
    // than cols is filled up with zeros and a longer one loses its tail, so the values match the
    // column count in the header. Zero bytes then bring the length to a multiple of 8: one row of
    // three columns is 16 + 12 = 28 bytes and grows to 32.
    std::string m;
    sig(m, msig);
    be32(m, kSdifFloat32);
    be32(m, static_cast<std::uint32_t>(rows.size()));
    be32(m, static_cast<std::uint32_t>(cols));
    for (const auto& r : rows)
        for (std::size_t k = 0; k < cols; ++k) be32f(m, k < r.size() ? r[k] : 0.0f);
    while (m.size() % 8) m += '\0';
    return m;
}

std::string frame(const char* fsig, double time, const std::vector<std::string>& matrices,
                  std::uint32_t stream = 0) {
    // The body is built first because its length goes into the size word, which does not count the
    // signature or itself. Time, stream and matrix count take 8 + 4 + 4 bytes, so the first matrix
    // starts 24 bytes into the frame.
    std::string body;
    be64f(body, time);
    be32(body, stream);
    be32(body, static_cast<std::uint32_t>(matrices.size()));
    for (const auto& m : matrices) body += m;
    std::string f;
    sig(f, fsig);
    be32(f, static_cast<std::uint32_t>(body.size()));
    return f + body;
}

std::string file_of(const std::vector<std::string>& frames) {
    std::string s;
    sig(s, "SDIF");
    // The size 8 counts the two words that follow it, which puts the first frame at byte 16.
    // Frames are joined in the order given, without sorting by time or stream, so a test can set
    // any order it needs.
    be32(s, 8);
    be32(s, 3);
    be32(s, 1);
    for (const auto& f : frames) s += f;
    return s;
}

// Three 1TRC frames of two tracks, the small file the hostile variants start from.
std::string small_file() {
    // Each matrix is 16 + 2 * 4 * 4 = 48 bytes and each frame 24 + 48 = 72. The frames therefore
    // start at bytes 16, 88 and 160 and the file ends at 232; the messages expected for the cut
    // variants name these offsets.
    return file_of({frame("1TRC", 0.0, {matrix("1TRC", {{1, 100, 0.5f, 0}, {2, 200, 0.25f, 0}})}),
                    frame("1TRC", 0.1, {matrix("1TRC", {{1, 101, 0.5f, 0}, {2, 201, 0.25f, 0}})}),
                    frame("1TRC", 0.2, {matrix("1TRC", {{1, 102, 0.5f, 0}, {2, 202, 0.25f, 0}})})});
}

class SdifBinaryTest : public ReaderTest {
protected:
    // Even the corrupted files must pass the signature check first, so a refusal that a test
    // expects comes from the reader itself and not from bytes that were never taken for binary
    // SDIF.
    int read(const std::string& bytes) {
        EXPECT_TRUE(is_binary_sdif(bytes));
        return read_sdif_binary(bytes);
    }
};

// ---- real files ----

bool near(double a, double b, double rel, double abs) { return std::fabs(a - b) <= std::max(abs, rel * std::fabs(b)); }

// The text twins hold the values with six significant digits: times, frequencies and levels agree to that
// rounding. Phases are not compared: the phase rule multiplies the rounding of a time by the frequency.
TEST_F(SdifBinaryTest, EachCorpusFileLoadsTheTableOfItsTextTwin) {
    const char* names[] = {"test2", "africa.trc", "africa.hrm", "file01", "lick5", "lic",
                           "bass",  "byrd_ptrack", "ivory.speedy.loud"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        reset_table();
        TokenStream ts;
        ts.text = data_file(std::string(name) + ".sdif.txt");
        tokenize(ts);
        int type = detect_filetype(ts);
        ASSERT_GE(type, 1);
        // Fundamental files have a reader of their own, while the other detected types share
        // read_sdif_tracks and hand it the type. Either one returns 0 on success.
        ASSERT_EQ(type == kTypeSdifFq0 ? read_sdif_fundamental(ts) : read_sdif_tracks(ts, type), 0);
        // These have to be copies: parray and the three extremes are shared state that the binary
        // read below fills anew.
        const Table text = parray;
        const float text_maxamp = maxamp, text_minfreq = minfreq, text_maxfreq = maxfreq;

        reset_table();
        ASSERT_EQ(read(data_file(std::string(name) + ".sdif")), 0) << said();
        // Asserted before the loops, since they index both tables by the sizes of the text one and
        // a shorter binary table would be read past its end.
        ASSERT_EQ(parray.size(), text.size());
        EXPECT_NEAR(maxamp, text_maxamp, 1e-3);
        EXPECT_TRUE(near(minfreq, text_minfreq, 1e-5, 1e-6));
        EXPECT_TRUE(near(maxfreq, text_maxfreq, 1e-5, 1e-6));
        for (std::size_t i = 0; i < text.size(); ++i) {
            ASSERT_EQ(parray[i].size(), text[i].size()) << "partial " << i;
            for (std::size_t j = 0; j < text[i].size(); ++j) {
                const Breakpoint &b = parray[i][j], &t = text[i][j];
                // Rounding to six significant digits moves a value by at most half a unit in the
                // last one, for 1.00000 a relative 5e-6; the bound of 6e-6 leaves a little room
                // for float. Below about 0.17 the absolute 1e-6 is the larger bound and takes
                // over, so values near zero are not held to a vanishing tolerance.
                ASSERT_TRUE(near(b.time, t.time, 6e-6, 1e-6)) << i << "," << j << ": " << b.time << " " << t.time;
                ASSERT_TRUE(near(b.freq, t.freq, 6e-6, 1e-6)) << i << "," << j << ": " << b.freq << " " << t.freq;
                // Levels are in dB, where a relative error of the linear amplitude becomes a fixed
                // difference, so an absolute bound fits loud and quiet points alike.
                ASSERT_NEAR(b.amp, t.amp, 2e-3) << i << "," << j;
            }
        }
    }
}

TEST_F(SdifBinaryTest, BandwidthEnhancedPartialsMakeOnePartialPerTrack) {
    const struct {
        const char* name;
        int partials;
        const char* stream_line;
        float first_time;  // earliest breakpoint, with the time offsets added
        float last_time;
        float lowest, highest;  // Hz
    } cases[] = {
        {"blandcello.sdif", 75, "Reading the RBEP frames of stream 1", 0.003f, 5.042f, 67.10f, 5202.50f},
        {"meow1.fund.sdif", 1, "Reading the RBEP frames of stream 1", 0.0f, 1.1054f, 446.95f, 605.29f},
        {"tuningfork.sdif", 359, "Reading the RBEP frames of stream 0", 0.0185f, 8.460f, 100.52f, 4086.16f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset_table();
        // Empties the captured output, so that a line printed for the file before cannot satisfy
        // the checks on this one.
        out.str("");
        ASSERT_EQ(read(data_file(c.name)), 0) << said();
        EXPECT_TRUE(said_line(c.stream_line));
        EXPECT_TRUE(said_line(kTracksFromZeroLine));  // Loris numbers its partials from 0
        EXPECT_EQ(partials, c.partials);
        // The extremes start beyond any value expected here, so the first breakpoint replaces
        // them.
        float t0 = 1e9f, t1 = -1e9f, f0 = 1e9f, f1 = 0;
        for (const auto& p : parray) {
            // front() and back() below are undefined on an empty partial, so this has to stop the
            // test.
            ASSERT_FALSE(p.empty());
            // Equal times are accepted; only a step back fails. Once this holds, the first and
            // last points carry the earliest and latest times of the partial, and the two lines
            // below need not scan it.
            for (std::size_t j = 1; j < p.size(); ++j) ASSERT_GE(p[j].time, p[j - 1].time);
            t0 = std::min(t0, p.front().time);
            t1 = std::max(t1, p.back().time);
            // Frequencies follow no order within a partial, so every breakpoint is looked at.
            for (const auto& b : p) f0 = std::min(f0, b.freq), f1 = std::max(f1, b.freq);
        }
        EXPECT_NEAR(t0, c.first_time, 1e-3);
        EXPECT_NEAR(t1, c.last_time, 1e-3);
        EXPECT_NEAR(f0, c.lowest, 0.01);
        EXPECT_NEAR(f1, c.highest, 0.01);
    }
}

TEST_F(SdifBinaryTest, FilesWithoutFramesToReadAreRefusedByName) {
    const struct {
        const char* name;
        const char* line;
    } cases[] = {
        {"Cbass.res.sdif", "Lumentrove> This SDIF file holds no 1TRC, 1HRM, 1FQ0 or RBEP frames (its frames: 1RES)"},
        {"mrk.sdif", "Lumentrove> This SDIF file holds no 1TRC, 1HRM, 1FQ0 or RBEP frames (its frames: 1MRK)"},
        {"africa.cs.sdif", "Lumentrove> This SDIF file holds no 1TRC, 1HRM, 1FQ0 or RBEP frames (its frames: 1MRK)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        out.str("");
        // A refusal is status 1, no partials and a line listing the signatures that were found,
        // which tells the user what the file does hold.
        EXPECT_EQ(read(data_file(c.name)), 1);
        EXPECT_TRUE(said_line(c.line)) << said();
        EXPECT_EQ(partials, 0);
    }
}

TEST_F(SdifBinaryTest, OtherFramesMatricesAndColumnsAreReadPast) {
    // New5: a type table, a 1TRC frame of seven columns, and frames of other kinds.
    ASSERT_EQ(read(data_file("New5.sdif")), 0) << said();
    EXPECT_TRUE(said_line("Reading the 1TRC frames of stream 0"));
    // Both counts are asserted, because the frequency check indexes the first point of the first
    // partial.
    ASSERT_EQ(partials, 1);
    ASSERT_EQ(parray[0].size(), 1u);
    EXPECT_FLOAT_EQ(parray[0][0].freq, 8.0f);
}

TEST_F(SdifBinaryTest, TheFirstStreamWithFramesToReadIsTakenAndNamed) {
    // Stream 5 comes first but holds no frame kind that is read, so it is neither chosen nor
    // counted. Stream 7 wins because its 1TRC frame comes before that of stream 3, although 3 is
    // the lower number. The frames alternate, so the frequencies 300 and 301 also show that
    // nothing of stream 3 (100 and 101) slipped in.
    std::string bytes = file_of({frame("XFOO", 0.0, {matrix("XFOO", {{1, 2}}, 2)}, 5),
                                 frame("1TRC", 0.0, {matrix("1TRC", {{1, 300, 0.5f, 0}})}, 7),
                                 frame("1TRC", 0.0, {matrix("1TRC", {{1, 100, 0.5f, 0}})}, 3),
                                 frame("1TRC", 0.5, {matrix("1TRC", {{1, 301, 0.5f, 0}})}, 7),
                                 frame("1TRC", 0.5, {matrix("1TRC", {{1, 101, 0.5f, 0}})}, 3)});
    ASSERT_EQ(read(bytes), 0) << said();
    EXPECT_TRUE(said_line("Reading the 1TRC frames of stream 7, the first of 2 streams with frames to read"));
    ASSERT_EQ(partials, 1);
    ASSERT_EQ(parray[0].size(), 2u);
    EXPECT_FLOAT_EQ(parray[0][0].freq, 300.0f);
    EXPECT_FLOAT_EQ(parray[0][1].freq, 301.0f);
}

// ---- hostile variants of a small file ----

TEST_F(SdifBinaryTest, CutAndCorruptedFilesAreRefusedOrReadPartly) {
    const std::string good = small_file();
    // The 16 header bytes are taken off and the rest split evenly: (232 - 16) / 3 = 72. This holds
    // because the three frames have the same shape.
    const std::size_t frame_bytes = (good.size() - 16) / 3;
    // Overwrites bytes in a copy and keeps the length, so the offsets below stay valid and just
    // the patched field differs from the good file.
    auto patched = [&](std::size_t at, const std::string& with) {
        std::string s = good;
        s.replace(at, with.size(), with);
        return s;
    };
    auto word = [](std::uint32_t v) {
        std::string s;
        be32(s, v);
        return s;
    };
    auto value = [](float v) {
        std::string s;
        be32f(s, v);
        return s;
    };
    const std::size_t f1 = 16;                            // first frame
    // Works out to 16 + 24 = 40, with the first row 16 bytes further on at 56. Inside the matrix
    // header the row count is at +8 and the column count at +12; inside the row the track index is
    // at +0, the frequency at +4 and the amplitude at +8.
    const std::size_t m1 = f1 + 8 + kSdifFrameHeader;     // its matrix
    const std::size_t row1 = m1 + kSdifMatrixHeader;      // its first row
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The huge row count tests the arithmetic: 0x40000000 rows of 4 columns of 4 bytes are 2^34
    // bytes, which is 0 in 32 bits, so a size worked out in 32 bits would seem to fit the frame.
    // The patched frame times are built with an explicit length of 8, because a string made from a
    // plain literal would end at its first zero byte.
    const struct {
        const char* name;
        std::string bytes;
        // 0 for a file that is read, even if only in part, and 1 for one that is refused.
        int status;
        // With track 0 patched into the first row, the first frame holds tracks 0 and 2 and the
        // others hold 1 and 2. That makes three partials, the first of them with a single point.
        int partials;     // when read
        // The points show how far reading went. The first cut leaves 227 bytes, so the frame at
        // 160 is lost and two points remain. The second ends at byte 93, inside the 8-byte chunk
        // header at 88, and leaves one. When the last frame goes back in time, its row is dropped
        // for both tracks, hence the 2 points in the message.
        std::size_t points;  // of partial 0, when read
        // Null where no particular message is asked for. The two large track indices fail for
        // different reasons: 3e9 does not fit a signed 32-bit integer, while 5e8 does and is
        // refused against the size of the file.
        const char* line;
    } cases[] = {
        {"cut inside the last frame", good.substr(0, good.size() - 5), 0, 2, 2,
         "File cut short: a chunk at byte 160 runs past the end; the frames before it are read"},
        {"cut inside a chunk header", good.substr(0, 16 + frame_bytes + 5), 0, 2, 1,
         "File cut short: a chunk at byte 88 runs past the end; the frames before it are read"},
        {"frame size past the end", patched(f1 + 4, word(0x7ffffff0)), 1, 0, 0,
         "File cut short: a chunk at byte 16 runs past the end; the frames before it are read"},
        {"header size past the end", patched(4, word(0x0000fff0)), 1, 0, 0,
         "File corrupt: the SDIF header runs past the end"},
        {"huge row count", patched(m1 + 8, word(0x40000000)), 1, 0, 0,
         "File corrupt: a matrix runs past the end of its frame in the 1TRC frame at 0 s"},
        {"huge matrix count", patched(f1 + 8 + 12, word(0xffffffff)), 1, 0, 0,
         "File corrupt: a matrix runs past the end of its frame in the 1TRC frame at 0 s"},
        {"too few columns", patched(m1 + 12, word(2)), 1, 0, 0,
         "File corrupt: too few columns in the 1TRC frame at 0 s"},
        {"NaN frequency", patched(row1 + 4, value(nan)), 1, 0, 0,
         "File corrupt: a value that is not a number within bounds in the 1TRC frame at 0 s"},
        {"infinite amplitude", patched(row1 + 8, value(inf)), 1, 0, 0,
         "File corrupt: a value that is not a number within bounds in the 1TRC frame at 0 s"},
        {"NaN frame time", patched(f1 + 8, std::string("\x7f\xf8\0\0\0\0\0\0", 8)), 1, 0, 0,
         "File corrupt: 1TRC frame time nan"},
        {"track index above 2^31", patched(row1, value(3e9f)), 1, 0, 0,
         "File corrupt: a value that is not a number within bounds in the 1TRC frame at 0 s"},
        {"track index far beyond the file", patched(row1, value(5e8f)), 1, 0, 0,
         "File corrupt: a track index is far larger than the file can hold"},
        {"negative track index", patched(row1 + frame_bytes, value(-1)), 0, 2, 1, nullptr},
        {"negative first time", patched(f1 + 8, std::string("\xbf\xb9\x99\x99\x99\x99\x99\x9a", 8)), 0, 2, 3,
         nullptr},
        {"decreasing time", patched(16 + 2 * frame_bytes + 8, std::string("\x3f\xa9\x99\x99\x99\x99\x99\x9a", 8)),
         0, 2, 2, "Left out 2 points that go back in time within their track"},
        {"track index 0", patched(row1, value(0)), 0, 3, 1, kTracksFromZeroLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset_table();
        out.str("");
        ASSERT_EQ(read(c.bytes), c.status) << said();
        if (c.line) {
            EXPECT_TRUE(said_line(c.line)) << said();
        }
        EXPECT_EQ(partials, c.partials);
        // A refused file leaves no partial, so parray[0] may be looked at only when some are
        // expected.
        if (c.partials > 0) {
            EXPECT_EQ(parray[0].size(), c.points);
        }
    }
}

// A file of many rows is imported in shares on several threads: the table is the one its rows describe.
// 3000 frames of 200 rows (600000 rows, about 10 MB): tracks that live for 100 frames each.
constexpr int kManyFrames = 3000, kManyRows = 200;
std::string many_rows_file() {
    std::vector<std::string> fs;
    for (int f = 0; f < kManyFrames; ++f) {
        std::vector<std::vector<float>> m;
        for (int r = 0; r < kManyRows; ++r) {
            // Every 100 frames a fresh set of 200 tracks takes over. Frame 250, row 5 is track 5 +
            // 2 * 200 = 405: it is written with index 406, since indices start at 1 here,
            // frequency 505 and amplitude 0.001 * 51 = 0.051.
            const int track = r + (f / 100) * kManyRows;
            m.push_back({static_cast<float>(track + 1), 100.0f + track, 0.001f * (1 + f % 100), 0});
        }
        fs.push_back(frame("1TRC", f * 0.01, {matrix("1TRC", m)}));
    }
    return file_of(fs);
}

TEST_F(SdifBinaryTest, AFileOfManyRowsReadsAsItsRowsSay) {
    const int frames = kManyFrames, rows = kManyRows;
    ASSERT_EQ(read(many_rows_file()), 0) << said();
    // 3000 / 100 * 200 = 6000 partials. A track split or joined where two shares meet would change
    // this count or the 100 points asserted for each partial.
    ASSERT_EQ(partials, frames / 100 * rows);
    for (int k = 0; k < partials; ++k) {
        ASSERT_EQ(parray[k].size(), 100u) << k;
        // The integer division comes first on purpose: partial 405 gives 405 / 200 = 2, so its
        // first frame is 200 and its points run from 2.00 s to 2.99 s.
        const int first = k / rows * 100;
        for (int j = 0; j < 100; ++j) {
            ASSERT_FLOAT_EQ(parray[k][j].time, static_cast<float>((first + j) * 0.01)) << k << "," << j;
            ASSERT_FLOAT_EQ(parray[k][j].freq, 100.0f + k);
        }
        // Point 50 was written with amplitude 0.001 * (1 + 50) = 0.051, and the table holds it in
        // dB.
        EXPECT_NEAR(parray[k][50].amp, amp2db(0.051), 1e-4);
    }
}

// Read from disk (mapped, its pages given back as each pass goes) a file gives the table it gives from memory,
// bit for bit: a file of many rows, read in shares side by side, and one with matrices of our own.
TEST_F(SdifBinaryTest, AFileReadFromDiskGivesTheTableItGivesFromMemory) {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/lt-sdif.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string path = std::string(tmpl) + "/many.sdif";
    const std::string beside = matrix("XBPT", {{1, 1, 0.1f, 7, -9, 1}}, 6);
    // The middle frame has an empty 1TRC matrix, so its one point comes from the matrix beside it,
    // with position 1 between the points at 0 and 0.2 s.
    const std::string own = file_of({frame("1TRC", 0.0, {matrix("1TRC", {{1, 100, 0.5f, 0}})}),
                                     frame("1TRC", 0.1, {matrix("1TRC", {}), beside}),
                                     frame("1TRC", 0.2, {matrix("1TRC", {{1, 102, 0.5f, 0}})})});
    for (const std::string& bytes : {many_rows_file(), own}) {
        // Mode "wb" empties the file, so the second, much shorter set of bytes leaves no tail of
        // the first behind.
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        reset_table();
        ASSERT_EQ(read(bytes), 0) << said();
        const auto from_memory = parray;
        reset_table();
        ASSERT_EQ(read_sdif_binary_file(path), 0) << said();
        ASSERT_EQ(parray.size(), from_memory.size());
        for (std::size_t k = 0; k < parray.size(); ++k) {
            ASSERT_EQ(parray[k].size(), from_memory[k].size()) << k;
            for (std::size_t j = 0; j < parray[k].size(); ++j) {
                const Breakpoint &a = parray[k][j], &b = from_memory[k][j];
                // The four values are gathered into arrays so that memcmp covers these alone and
                // not the other fields of a Breakpoint. Comparing bytes also tells -0 from 0,
                // which == does not.
                const float got[] = {a.time, a.freq, a.amp, a.phase}, want[] = {b.time, b.freq, b.amp, b.phase};
                ASSERT_EQ(std::memcmp(got, want, sizeof got), 0) << k << "," << j;
            }
        }
    }
    // The file goes first, because a directory can be removed only when it is empty.
    std::remove(path.c_str());
    std::remove(tmpl);
}

// The name table of a file this program wrote: its levels and phases are read as saved.
std::string saved_names_frame() {
    const std::string text = "EndsTreated\tyes\n";
    std::string m;
    sig(m, "1NVT");
    be32(m, kSdifText);
    // Text is stored as one column of single bytes, so the row count is the number of characters,
    // here 16.
    be32(m, static_cast<std::uint32_t>(text.size()));
    be32(m, 1);
    m += text;
    while (m.size() % 8) m += '\0';
    // The lowest finite double as the time puts the name table ahead of any frame of data.
    return frame("1NVT", -std::numeric_limits<double>::max(), {m}, kSdifNvtStream);
}

// The matrices beside the 1TRC rows put breakpoints back at their positions and levels back exactly; a row for a
// track without 1TRC rows is left out with a line; a row out of bounds makes the file corrupt.
TEST_F(SdifBinaryTest, MatricesBesideTheTrackRowsPutPointsAndLevelsBack) {
    using Rows = std::vector<std::vector<float>>;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Track 1 at 0.0 and 0.2 in the 1TRC rows; the frame at 0.1 carries `beside`.
    auto file = [](const std::vector<std::string>& beside) {
        // Track 2 has its one row here and track 1 has none, so a point of track 1 at 0.1 s can
        // come only from the matrices beside. Two partials are therefore the normal outcome.
        std::vector<std::string> mid = {matrix("1TRC", {{2, 300, 0.5f, 0}})};
        mid.insert(mid.end(), beside.begin(), beside.end());
        return file_of({saved_names_frame(), frame("1TRC", 0.0, {matrix("1TRC", {{1, 100, 0.5f, 2}})}),
                        frame("1TRC", 0.1, mid), frame("1TRC", 0.2, {matrix("1TRC", {{1, 102, 0.5f, 3}})})});
    };
    // Cast to float because the levels are compared byte by byte with the floats in the table.
    const float half = static_cast<float>(amp2db(0.5));
    const struct Case {
        const char* what;
        std::vector<std::string> beside;
        // Given in table order, which need not be time order: an XBPT row names its track, then
        // the position of the point in the partial, then its time. Position 0 puts the point at
        // 0.1 s before the one at 0. In XLEV the position picks the point whose level is replaced,
        // and position 7 of a two-point partial changes nothing.
        std::vector<float> times, levels;  // of track 1; empty: refused
        const char* line;
        // One case overrides this: a row for track 3, which no 1TRC row mentions, makes a third
        // partial.
        int partials = 2;
    } cases[] = {
        {"nothing beside", {}, {0, 0.2f}, {half, half}, nullptr},
        {"a point going back at the end", {matrix("XBPT", Rows{{1, 2, 0.1f, 150, -30, 1}}, 6)}, {0, 0.2f, 0.1f},
         {half, half, -30}, nullptr},
        {"a point going back first", {matrix("XBPT", Rows{{1, 0, 0.1f, 150, -30, 1}}, 6)}, {0.1f, 0, 0.2f},
         {-30, half, half}, nullptr},
        {"a position past the end follows the rest", {matrix("XBPT", Rows{{1, 9, 0.1f, 150, -30, 1}}, 6)},
         {0, 0.2f, 0.1f}, {half, half, -30}, nullptr},
        {"exact levels", {matrix("XLEV", Rows{{1, 0, -0.0f}, {1, 1, -20000}, {1, 7, -5}}, 3)}, {0, 0.2f},
         {-0.0f, -20000}, nullptr},
        {"a partial without 1TRC rows", {matrix("XBPT", Rows{{3, 0, 0.1f, 150, -30, 1}}, 6)}, {0, 0.2f},
         {half, half}, nullptr, 3},
        {"track 0 beside tracks from 1", {matrix("XBPT", Rows{{0, 0, 0.1f, 150, -30, 1}}, 6)}, {0, 0.2f},
         {half, half}, "Left out 1 point of track 0 beside 1TRC rows numbered from 1"},
        {"two points of track 0", {matrix("XBPT", Rows{{0, 0, 0.1f, 150, -30, 1}, {0, 1, 0.1f, 150, -30, 1}}, 6)},
         {0, 0.2f}, {half, half}, "Left out 2 points of track 0 beside 1TRC rows numbered from 1"},
        {"a track index beyond the file", {matrix("XBPT", Rows{{1e9f, 0, 0.1f, 150, -30, 1}}, 6)}, {}, {},
         "File corrupt: a track index is far larger than the file can hold"},
        {"a time that is not a number", {matrix("XBPT", Rows{{1, 2, nan, 150, -30, 1}}, 6)}, {}, {},
         "File corrupt: a value beside the 1TRC rows that is not a number within bounds"},
        {"a level beyond the bounds", {matrix("XLEV", Rows{{1, 0, 1e30f}}, 3)}, {}, {},
         "File corrupt: a value beside the 1TRC rows that is not a number within bounds"},
        {"a negative position", {matrix("XLEV", Rows{{1, -1, -3}}, 3)}, {}, {},
         "File corrupt: a value beside the 1TRC rows that is not a number within bounds"},
        {"too few columns", {matrix("XBPT", Rows{{1, 2, 0.1f, 150, -30}}, 5)}, {}, {},
         "File corrupt: too few columns in a matrix beside the 1TRC rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_table();
        out.str("");
        const int status = read(file(c.beside));
        // Without an expected line nothing may be reported as left out, so a point cannot be
        // dropped with a message that goes unnoticed here.
        if (c.line) EXPECT_TRUE(said_line(c.line)) << said();
        else EXPECT_EQ(said().find("Left out"), std::string::npos) << said();
        // Empty times mark a case that must be refused; there is no partial to index then, so the
        // rest of the loop is skipped.
        if (c.times.empty()) {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(partials, 0);
            continue;
        }
        ASSERT_EQ(status, 0) << said();
        ASSERT_EQ(partials, c.partials);
        ASSERT_EQ(parray[0].size(), c.times.size());
        for (std::size_t j = 0; j < c.times.size(); ++j) {
            EXPECT_EQ(parray[0][j].time, c.times[j]) << j;
            // Compared as bytes because the exact levels include -0, which == would take for 0.
            EXPECT_EQ(std::memcmp(&parray[0][j].amp, &c.levels[j], 4), 0) << j << ": " << parray[0][j].amp;
        }
        // npoints repeats the size of each partial and has to count the points put back as well.
        EXPECT_EQ(npoints[0], static_cast<int>(c.times.size()));
        EXPECT_EQ(parray[1].size(), 1u);
        if (c.partials == 3) {
            ASSERT_EQ(parray[2].size(), 1u);
            EXPECT_EQ(parray[2][0].time, 0.1f);
            EXPECT_EQ(parray[2][0].amp, -30);
        }
    }
}

TEST_F(SdifBinaryTest, OnlyBinaryFilesAreReadFromDisk) {
    char tmpl[] = "/tmp/lt-sdif.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    // Returns the full path, so a file can be written and handed to the reader in one expression.
    auto put = [&](const std::string& name, const std::string& bytes) {
        FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return dir + "/" + name;
    };
    // Text SDIF opens with the same four letters, so the signature alone does not decide. A text
    // file, a missing file and a folder share one result, kNotBinarySdif, distinct from the 0 of a
    // file that was read.
    EXPECT_EQ(read_sdif_binary_file(put("text.sdif", "SDIF\n\n1NVT\n{\n}\nSDFC\n")), kNotBinarySdif);
    EXPECT_EQ(read_sdif_binary_file(dir + "/missing.sdif"), kNotBinarySdif);
    EXPECT_EQ(read_sdif_binary_file(dir), kNotBinarySdif);  // a folder
    EXPECT_EQ(partials, 0);
    EXPECT_EQ(read_sdif_binary_file(put("small.sdif", small_file())), 0) << said();
    EXPECT_EQ(partials, 2);
    std::remove((dir + "/text.sdif").c_str());
    std::remove((dir + "/small.sdif").c_str());
    std::remove(dir.c_str());
}

TEST_F(SdifBinaryTest, TextFilesAndShortFilesAreNotTakenForBinary) {
    EXPECT_FALSE(is_binary_sdif("SDIF\n\n1NVT\n{\n"));
    EXPECT_FALSE(is_binary_sdif("SDIF\t0x0004"));
    // The explicit lengths keep the zero bytes, at which a plain literal would end. Six bytes stop
    // inside the size word and are not enough; the eight bytes below complete it with the value 8
    // and are, even without any frame.
    EXPECT_FALSE(is_binary_sdif(std::string("SDIF\0\0", 6)));
    EXPECT_TRUE(is_binary_sdif(std::string("SDIF\0\0\0\x08", 8)));
}

}  // namespace
