// The binary SDIF exports and Save: what is saved reopens as the same table, bit for bit, however often; the
// name dialogue, the replace question and the selection export.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/document_state.h"
#include "core/startup.h"
#include "export_test_support.h"
#include "formats/load.h"
#include "formats/sdif_binary_format.h"
#include "formats/sdif_binary_reader.h"
#include "formats/sdif_binary_writer.h"
#include "formats/sdif_save.h"

namespace {

class SdifSaveTest : public ExportTest {
protected:
    // The name of the last save outlives a test, so it is cleared before and after each one.
    // Otherwise save_table(false) could write to a file of an earlier test without asking.
    void SetUp() override {
        ExportTest::SetUp();
        reset_saves();
    }
    void TearDown() override {
        reset_saves();
        ExportTest::TearDown();
    }
    // Opens a file as the program does at start-up: reader, then evaluation.
    void open(const std::string& file) {
        // The file name is passed through the global afname, which must be set before
        // load_analysis runs.
        reset_table();
        afname = file;
        load_analysis();
        evaluate_table();
    }
    bool save_as(const std::string& name) {
        // The answer is queued before the call, because save_table(true) asks for a name even when
        // one is already known.
        type(name + "\n");
        return save_table(true);
    }
};

// Times, frequencies, levels, phases and the order of the partials, compared exactly.
void expect_same_table(const std::vector<std::vector<Breakpoint>>& want) {
    // An ASSERT in this helper leaves only the helper: the calling test is marked as failed but
    // carries on.
    ASSERT_EQ(parray.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(parray[i].size(), want[i].size()) << i;
        for (std::size_t j = 0; j < want[i].size(); ++j) {
            const Breakpoint &a = parray[i][j], &b = want[i][j];
            // Four bytes are compared instead of using ==, so a -0 that comes back as 0 counts as
            // a difference.
            ASSERT_EQ(std::memcmp(&a.time, &b.time, 4), 0) << i << "," << j << " time " << a.time << " " << b.time;
            ASSERT_EQ(std::memcmp(&a.freq, &b.freq, 4), 0) << i << "," << j << " freq " << a.freq << " " << b.freq;
            ASSERT_EQ(std::memcmp(&a.amp, &b.amp, 4), 0) << i << "," << j << " amp " << a.amp << " " << b.amp;
            ASSERT_EQ(std::memcmp(&a.phase, &b.phase, 4), 0) << i << "," << j << " phase " << a.phase << " "
                                                             << b.phase;
        }
    }
}

TEST_F(SdifSaveTest, SaveThenOpenGivesBackTheSameTableAndTheSameFileEveryTime) {
    for (const char* name : {"bell.pt", "africa.trc.sdif", "lick5.sdif.txt"}) {
        SCOPED_TRACE(name);
        reset_saves();
        open(std::string(TEST_DATA_DIR) + "/" + name);
        // Copied after evaluation, so the comparison is with the table as the program holds it
        // when it saves.
        const auto loaded = parray;
        std::string first;
        // Each round saves the table that was opened from the file of the round before, so an
        // error too small to notice in one pass would add up and show. Comparing the files as well
        // catches differences that leave the table alone.
        for (int cycle = 1; cycle <= 3; ++cycle) {
            SCOPED_TRACE(cycle);
            const std::string file = path(std::string(name) + "." + std::to_string(cycle) + ".sdif");
            ASSERT_TRUE(save_as(file)) << printed();
            EXPECT_FALSE(table_has_unsaved_changes());
            const std::string bytes = slurp(file);
            if (cycle == 1) first = bytes;
            else EXPECT_EQ(bytes, first);
            out.str("");
            open(file);
            EXPECT_NE(printed().find("Written by this program: levels and phases are read as saved\n"),
                      std::string::npos);
            expect_same_table(loaded);
        }
    }
}

TEST_F(SdifSaveTest, ExtremeLevelsRepeatedTimesAndPhasesSurviveASave) {
    // The rows give time, frequency and level; phases are set afterwards. Both partials repeat a
    // time (0.5 and 0.25), so points cannot be told apart by time alone.
    make_table({{{0, 100, -140}, {0.5f, 100, -200}, {0.5f, 150, 30}, {1, 200, 399}},
                {{0.25f, 1e-3f, -6.0206f}, {0.25f, 21000, -96.5f}}});
    parray[0][2].phase = 6.2f;
    parray[1][1].phase = 0.001f;
    const auto want = parray;
    ASSERT_TRUE(save_as(path("x.sdif")));
    reset_table();
    std::string bytes = slurp(path("x.sdif"));
    ASSERT_EQ(read_sdif_binary(bytes), 0) << printed();
    expect_same_table(want);
}

// The table given breakpoint by breakpoint, phases included.
void set_table(std::vector<std::vector<Breakpoint>> parts) {
    parray = std::move(parts);
    partials = static_cast<int>(parray.size());
    // partials, npoints and xarray have to agree with parray, with kSpareEntries entries beyond
    // the last partial. The side arrays are allocated last, when these sizes are settled.
    npoints.assign(static_cast<std::size_t>(partials) + kSpareEntries, 0);
    for (int i = 0; i < partials; ++i) npoints[i] = static_cast<int>(parray[i].size());
    xarray.assign(npoints.size(), XEntry{});
    allocate_side_arrays();
}

Breakpoint bp(float time, float freq, float amp, float phase = 0) { return Breakpoint{time, freq, amp, phase, 0, 0}; }

// An independent walk of a binary file's chunks: every frame's time, the 1TRC rows' (index, time) in file order,
// and the signatures of every chunk and matrix met.
struct WalkedFile {
    std::vector<double> frame_times;
    std::vector<std::pair<double, double>> track_rows;
    std::vector<std::string> sigs;
};
// Neither this nor be64 checks bounds; the caller must know that the bytes are there.
std::uint32_t be32(const std::string& s, std::size_t at) {
    return get_be32(reinterpret_cast<const unsigned char*>(s.data() + at));
}
double be64(const std::string& s, std::size_t at) {
    return get_be_double(reinterpret_cast<const unsigned char*>(s.data() + at));
}
WalkedFile walk_file(const std::string& raw) {
    WalkedFile w;
    EXPECT_EQ(raw.substr(0, 4), "SDIF");
    // The word at byte 4 is the size of what follows it, so a header of size 8 puts the first
    // chunk at byte 16.
    std::size_t pos = 8 + be32(raw, 4);
    while (pos + 8 <= raw.size()) {
        const std::string sig = raw.substr(pos, 4);
        const std::size_t size = be32(raw, pos + 4);
        EXPECT_EQ(size % 8, 0u) << sig;
        EXPECT_LE(pos + 8 + size, raw.size()) << sig;
        w.sigs.push_back(sig);
        if (sig == "1TYP") {
            EXPECT_EQ(raw[pos + 8], '{');
        } else if (sig == "1TRC") {
            const double t = be64(raw, pos + 8);
            w.frame_times.push_back(t);
            // Past the chunk header (8 bytes), time (8), stream (4) and matrix count (4), the last
            // of which is read at pos + 20.
            std::size_t at = pos + 24;
            for (std::uint32_t m = be32(raw, pos + 20); m > 0; --m) {
                const std::string msig = raw.substr(at, 4);
                const std::uint32_t rows = be32(raw, at + 8), cols = be32(raw, at + 12);
                EXPECT_EQ(be32(raw, at + 4), kSdifFloat64);
                w.sigs.push_back(msig);
                if (msig == "1TRC")
                    for (std::uint32_t r = 0; r < rows; ++r)
                        w.track_rows.emplace_back(be64(raw, at + 16 + 8 * static_cast<std::size_t>(r) * cols), t);
                // The values are 8 bytes wide, so a matrix always ends on a multiple of 8 and no
                // padding is skipped: 2 rows of 4 columns take 16 + 64 = 80 bytes.
                at += 16 + 8 * static_cast<std::size_t>(rows) * cols;
            }
            EXPECT_EQ(at, pos + 8 + size) << "the matrices fill their frame at " << t;
        }
        pos += 8 + size;
    }
    // The loop also ends when fewer than 8 bytes remain, so this is what catches stray bytes after
    // the last chunk.
    EXPECT_EQ(pos, raw.size());
    return w;
}

// Every frame's time strictly ascends, and within each track the 1TRC rows never go back in time: the file
// other tools read.
void expect_frames_ascend(const WalkedFile& w) {
    for (std::size_t i = 1; i < w.frame_times.size(); ++i)
        ASSERT_LT(w.frame_times[i - 1], w.frame_times[i]) << "frame " << i;
    std::map<double, double> latest;
    for (auto [index, t] : w.track_rows) {
        // emplace keeps an existing entry, and fresh is true just for the first row of a track.
        // Equal times pass because repeated points of a track share one frame, as the frames
        // themselves strictly ascend.
        auto [it, fresh] = latest.emplace(index, t);
        ASSERT_TRUE(fresh || it->second <= t) << "track " << index << " goes back to " << t;
        it->second = t;
    }
}

TEST_F(SdifSaveTest, EveryPointAndEveryLevelSurvivesASaveWhateverItsTimesDo) {
    std::vector<Breakpoint> long_partial;  // 10^5 points: rising, with a stretch going back every 1000 points
    for (int j = 0; j < 100000; ++j) {
        // Positions 990 to 999 of each thousand run backwards: point 989 is at 0.989 s, 990 at
        // 0.988, 991 at 0.987 and 999 at 0.979, after which point 1000 goes on at 1.000.
        const float t = j % 1000 < 990 ? j * 1e-3f : (j - 2 * (j % 1000 - 989)) * 1e-3f;
        long_partial.push_back(bp(t, 100.0f + static_cast<float>(j % 37), -20.0f - static_cast<float>(j % 50),
                                  static_cast<float>(j % 628) * 0.01f));
    }
    std::vector<Breakpoint> falling;  // every point before the one before it
    for (int j = 0; j < 500; ++j) falling.push_back(bp(10.0f - j * 0.01f, 300, -30, 0.5f));
    std::vector<Breakpoint> carried;  // levels from -6000 dB to -1e-3 dB and 1e-3 dB to 400 dB, spread by magnitude
    for (int j = 0; j < 100000; ++j) {
        // j / 2 is an integer division, so each even point and the odd one after it share a
        // magnitude, used once negative and once positive. It grows from 1e-3 to about 10^3.8 =
        // 6300, and the caps on the next line hold it at 6000 below zero and 400 above.
        const float m = static_cast<float>(std::pow(10.0, -3 + 6.8 * (j / 2) / 50000.0));
        carried.push_back(bp(j * 1e-3f, 100, j % 2 ? std::min(m, 400.0f) : -std::min(m, 6000.0f)));
    }
    const float kSmallest = std::numeric_limits<float>::denorm_min();
    const struct Case {
        const char* what;
        std::vector<std::vector<Breakpoint>> table;
        // Linear amplitude in a double loses some levels. -10006 dB is about 10^-500 and
        // underflows to 0, and -6400 dB is 10^-320, where few bits are left. 1e-13 dB differs from
        // 1 by about 50 steps of a double, too few for a float's precision, and -0 dB becomes 1
        // and loses its sign. Times that go back or are -0 need the extra matrices too.
        bool own_matrices;  // whether the file needs the matrices beside the 1TRC rows
    } cases[] = {
        {"ascending, repeated times",
         {{bp(0, 100, -10, 1), bp(0.5f, 110, -11, 2), bp(0.5f, 120, -12, 3)}, {bp(0.5f, 200, -6)}},
         false},
        {"times going back once",
         {{bp(0.3f, 100, -10), bp(0.2f, 110, -11, 1), bp(0.1f, 120, -12, 2)}, {bp(0.2f, 200, -20)}},
         true},
        {"back and forth, repeats",
         {{bp(0, 100, -1), bp(0.3f, 101, -2), bp(0.2f, 102, -3), bp(0.2f, 103, -4), bp(0.3f, 104, -5),
           bp(0.1f, 105, -6), bp(0.4f, 106, -7), bp(0.4f, 107, -8)}},
         true},
        {"one-point partials", {{bp(0.7f, 440, -3, 4)}, {bp(0.1f, 220, -9)}, {bp(0.7f, 880, -12)}}, false},
        {"a first point after all others",
         {{bp(9, 100, -10), bp(1, 110, -11), bp(2, 120, -12), bp(3, 130, -13)}},
         true},
        {"every point going back", {falling, {bp(5, 50, -50)}}, true},
        {"10^5 points", {long_partial, {bp(0, 60, -60)}}, true},
        {"levels the linear amplitude carries", {carried}, false},
        {"levels beyond linear amplitude",
         {{bp(0, 100, -10006), bp(0.1f, 100, -10000), bp(0.2f, 100, -0.0f), bp(0.3f, 100, 1e-13f),
           bp(0.4f, 100, -1e-13f), bp(0.5f, 100, -1e9f), bp(0.6f, 100, 400), bp(0.7f, 100, -6400),
           bp(0.8f, 100, kSmallest), bp(0.9f, 100, 0)}},
         true},
        {"times of -0, a partial of them alone",
         {{bp(-0.0f, 100, -10), bp(0, 110, -11), bp(-0.0f, 120, -12), bp(0.1f, 130, -13)}, {bp(-0.0f, 200, -20)},
          {bp(0, 300, -30)}},
         true},
        {"levels and times together",
         {{bp(1, 100, -0.0f), bp(0.5f, 100, -20000), bp(0.25f, 100, -7), bp(2, 100, 1e-30f)}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_saves();
        set_table(c.table);
        const std::string saved = path("saved.sdif"), all = path("all.sdif");
        // Both files are left over from the case before, and an existing name would bring up a
        // question or a refusal instead of a write.
        std::filesystem::remove(saved);
        std::filesystem::remove(all);
        ASSERT_TRUE(save_as(saved)) << printed();
        type(all + "\n");
        sdif_binary(0);
        const std::string bytes = slurp(saved);
        EXPECT_EQ(slurp(all), bytes) << "Binary All writes what Save writes";
        const WalkedFile w = walk_file(bytes);
        expect_frames_ascend(w);
        // The 1TYP chunk stands for the extra matrices here: it has to be present exactly when the
        // table needs them, so a plain table yields a file without additions.
        const bool own = std::find(w.sigs.begin(), w.sigs.end(), "1TYP") != w.sigs.end();
        EXPECT_EQ(own, c.own_matrices);
        out.str("");
        reset_table();
        ASSERT_EQ(read_sdif_binary(bytes), 0) << printed();
        EXPECT_EQ(printed().find("Left out"), std::string::npos) << printed();
        expect_same_table(c.table);
    }
}

TEST_F(SdifSaveTest, BinarySelectedKeepsTheTimesOfARunThatGoesBack) {
    set_table({{bp(0, 100, -10), bp(0.4f, 110, -0.0f), bp(0.2f, 120, -12), bp(0.1f, 130, -13), bp(0.5f, 140, -14)}});
    // Selects the points at 0.4, 0.2 and 0.1 s, a run that only goes back and starts with a level
    // of -0. The frames must still ascend in the file, yet reading it has to return the three
    // points in their original order.
    select_flags(0, {0, 1, 1, 1, 0});
    type(path("sel.sdif") + "\n");
    sdif_binary(1);
    const auto src = parray;
    const std::string bytes = slurp(path("sel.sdif"));
    expect_frames_ascend(walk_file(bytes));
    reset_table();
    ASSERT_EQ(read_sdif_binary(bytes), 0) << printed();
    expect_same_table({{src[0][1], src[0][2], src[0][3]}});
}

TEST_F(SdifSaveTest, SaveAsksForANameOnceAndAsksBeforeReplacingAFileItDidNotWrite) {
    make_table({{{0, 100, -10}, {1, 100, -10}}});
    note_table_changed();
    const std::string mine = path("mine.sdif");
    type(mine + "\n");
    // With no name saved yet, even save_table(false) has to ask for one.
    ASSERT_TRUE(save_table(false));
    EXPECT_NE(printed().find("Enter file name: \n                 Saving 1 partials to: " + mine + "\n\tdone\n"),
              std::string::npos);
    EXPECT_EQ(saved_name(), mine);
    EXPECT_FALSE(table_has_unsaved_changes());

    // Its own file is written again without a question.
    parray[0][0].freq = 123;
    note_table_changed();
    // An empty input means that any question would go without an answer. The exact comparison
    // below works because printed() also clears what it returns.
    type("");
    ASSERT_TRUE(save_table(false));
    EXPECT_EQ(printed(), "Saving 1 partials to: " + mine + "\n\tdone\n");
    reset_table();
    ASSERT_EQ(read_sdif_binary(slurp(mine)), 0);
    EXPECT_FLOAT_EQ(parray[0][0].freq, 123);

    // Someone else's file: the question, and "n" leaves it as it was.
    make_table({{{0, 100, -10}, {1, 100, -10}}});
    const std::string theirs = path("theirs.sdif");
    spit(theirs, "not ours");
    type(theirs + "\nn\n");
    EXPECT_FALSE(save_table(true));
    EXPECT_NE(printed().find("File " + theirs + " exists\nReplace existing file? (y/n)Command cancelled\n"),
              std::string::npos);
    EXPECT_EQ(slurp(theirs), "not ours");
    // A cancelled save must not take over the name that was typed, or the next plain save would go
    // to the other file.
    EXPECT_EQ(saved_name(), mine);

    // "y" replaces it; from then on it is ours.
    type(theirs + "\ny\n");
    EXPECT_TRUE(save_table(true));
    EXPECT_NE(slurp(theirs), "not ours");
    EXPECT_EQ(saved_name(), theirs);
    // Discards the output so far, which contains the earlier question, so the search below sees
    // just the second save.
    printed();
    type("");
    EXPECT_TRUE(save_table(false));
    EXPECT_EQ(printed().find("Replace existing file?"), std::string::npos);

    // A file put in the place of ours by someone else is theirs again.
    std::filesystem::remove(theirs);
    spit(theirs, "new");
    type("n\n");
    EXPECT_FALSE(save_table(false));
    EXPECT_EQ(slurp(theirs), "new");

    // Cancel, and a name that cannot be a file.
    type("-c\n");
    EXPECT_FALSE(save_table(true));
    EXPECT_NE(printed().find("Command cancelled"), std::string::npos);
    // dir is an existing folder, so creating a file under that name fails. As after a cancel, the
    // saved name stays as it was.
    type(dir + "\n");
    EXPECT_FALSE(save_table(true));
    EXPECT_NE(printed().find("Cannot create file " + dir), std::string::npos);
    EXPECT_EQ(saved_name(), theirs);
}

TEST_F(SdifSaveTest, BinarySelectedWritesTheSelectionRunsAsPartials) {
    make_table({{{0, 100, -10}, {0.1f, 110, -11}, {0.2f, 120, -12}, {0.3f, 130, -13}, {0.4f, 140, -14}},
                {{0, 200, -20}, {0.1f, 210, -21}, {0.2f, 220, -22}}});
    // No point is selected yet, so the export finds no candidates and must not leave an empty file
    // behind.
    type(path("none.sdif") + "\n");
    sdif_binary(1);
    EXPECT_NE(printed().find("Number of candidates: 0\nSelection doesn't meet criteria\nProgram found nothing to "
                             "export\n"),
              std::string::npos);
    EXPECT_FALSE(exists(path("none.sdif")));

    // Each unbroken run of selected points becomes a partial of its own: points 1 to 3 of the
    // first and points 1 and 2 of the second.
    select_flags(0, {0, 1, 1, 1, 0});
    select_flags(1, {0, 1, 1});
    type(path("sel.sdif") + "\n");
    sdif_binary(1);
    EXPECT_NE(printed().find("Exporting 2 partials to: " + path("sel.sdif") + "\nLumentrove > done\n"),
              std::string::npos);
    // Kept before the reset, since the expected partials are cut from the table that was exported.
    const auto src = parray;
    reset_table();
    ASSERT_EQ(read_sdif_binary(slurp(path("sel.sdif"))), 0);
    ASSERT_EQ(partials, 2);
    std::vector<std::vector<Breakpoint>> want = {{src[0][1], src[0][2], src[0][3]}, {src[1][1], src[1][2]}};
    expect_same_table(want);

    // Binary All, and the existing name refused as the other exports refuse it.
    make_table({{{0, 100, -10}, {1, 100, -10}}});
    type(path("sel.sdif") + "\n");
    sdif_binary(0);
    EXPECT_NE(printed().find("File " + path("sel.sdif") + " exists\n"), std::string::npos);
}

}  // namespace
