// Reading one analysis after another in one process: each reading leaves what a fresh start on that file
// leaves, and a file that cannot be read leaves the analysis in memory as it was.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "live/render_buffer.h"
#include "core/file_list.h"
#include "core/startup.h"
#include "formats/sdif_save.h"
#include "input/command_steps.h"
#include "input/keyboard.h"
#include "input/key_table.h"
#include "input/menu.h"
#include "view/view_state.h"
#include "formats/load.h"
#include "formats/spear_reader.h"
#include "test_support.h"

namespace {

std::string data(const char* name) { return std::string(TEST_DATA_DIR) + "/" + name; }

// Everything a reader and the evaluation after it fill, as bytes where the values are floats (so that -0 and
// NaN compare as themselves).
struct Loaded {
    std::string afname;
    std::int32_t partials = 0;
    std::vector<std::int32_t> npoints;
    std::vector<std::vector<Breakpoint>> parray;
    std::vector<PartialEval> peval;
    std::vector<XEntry> xarray;
    Ranges ranges;
    std::int32_t cands = 0;
    std::int32_t frames = 0;
    std::string printed;  // what the reading printed
};

Loaded loaded(std::string printed) {
    return Loaded{afname, partials, npoints, parray, peval, xarray, ranges, numbOfCands, t_frames, std::move(printed)};
}

bool same_bytes(const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n) == 0; }

// The first difference between two loads, or "" when there is none.
std::string difference(const Loaded& a, const Loaded& b) {
    if (a.afname != b.afname) return "afname";
    if (a.partials != b.partials) return "partials " + std::to_string(a.partials) + " " + std::to_string(b.partials);
    if (a.npoints != b.npoints) return "npoints";
    if (a.parray.size() != b.parray.size()) return "parray size";
    for (std::size_t i = 0; i < a.parray.size(); ++i) {
        if (a.parray[i].size() != b.parray[i].size()) return "points of partial " + std::to_string(i);
        for (std::size_t j = 0; j < a.parray[i].size(); ++j) {
            const Breakpoint &p = a.parray[i][j], &q = b.parray[i][j];
            if (!same_bytes(&p.time, &q.time, 4) || !same_bytes(&p.freq, &q.freq, 4) ||
                !same_bytes(&p.amp, &q.amp, 4) || !same_bytes(&p.phase, &q.phase, 4) ||
                !same_bytes(&p.logfreq, &q.logfreq, 4) || p.selected != q.selected)
                return "breakpoint " + std::to_string(i) + "," + std::to_string(j);
        }
    }
    if (a.peval.size() != b.peval.size()) return "peval size";
    for (std::size_t i = 0; i < a.peval.size(); ++i) {
        const PartialEval &p = a.peval[i], &q = b.peval[i];
        if (!same_bytes(&p.start, &q.start, 4) || !same_bytes(&p.dur, &q.dur, 4) ||
            !same_bytes(&p.meanfreq, &q.meanfreq, 4) || !same_bytes(&p.reffreq, &q.reffreq, 4) ||
            !same_bytes(&p.ratio, &q.ratio, 4) || p.selected != q.selected)
            return "peval " + std::to_string(i);
    }
    if (a.xarray.size() != b.xarray.size()) return "xarray size";
    for (std::size_t i = 0; i < a.xarray.size(); ++i)
        if (a.xarray[i].index != b.xarray[i].index || a.xarray[i].zero != b.xarray[i].zero)
            return "xarray " + std::to_string(i);
    const float* ra = &a.ranges.sndstart;
    const float* rb = &b.ranges.sndstart;
    const char* names[] = {"sndstart", "sndlen", "minfreq", "maxfreq", "fspan",
                           "logmaxfreq", "maxamp", "minamp", "meant", "floorAmp"};
    static_assert(sizeof(Ranges) == sizeof(names) / sizeof(names[0]) * sizeof(float));
    for (std::size_t k = 0; k < std::size(names); ++k)
        if (!same_bytes(ra + k, rb + k, 4)) return names[k];
    if (a.cands != b.cands) return "numbOfCands";
    if (a.frames != b.frames) return "t_frames";
    if (a.printed != b.printed) return "printed text:\n" + a.printed + "\n---\n" + b.printed;
    return "";
}

class OpenFileTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        t_frames = 0;
        dir = ::testing::TempDir() + "lumentrove-open-" + std::to_string(::getpid());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        ConsoleTest::TearDown();
    }

    // A fresh start on the file: every global reset, then start-up's reading and evaluation.
    Loaded fresh_start(const std::string& file) {
        OpenFileTest::SetUp();
        afname = file;
        load_analysis();
        evaluate_table();
        return loaded(printed());
    }
    // The file read in place of whatever the table holds; fails the test when it is refused.
    Loaded read_in_place(const std::string& file, const std::string& answers = "") {
        type(answers);
        con.begin_command();
        EXPECT_TRUE(read_analysis_in_place(file)) << file << "\n" << out.str();
        EXPECT_EQ(con.refusal(), "");
        return loaded(printed());
    }
    std::string put(const char* name, const std::string& text) {
        std::string path = dir + "/" + name;
        std::ofstream(path) << text;
        return path;
    }

    std::string dir;
};

// Each pair mixes the readers: the second file's reader runs between two readings of the first, and readers that
// keep what their first pass found for the next (counts, stretches, the track-number shift, the frame count)
// must start from nothing each time.
TEST_F(OpenFileTest, ReadingAFileAgainAfterAnotherEqualsAFreshStart) {
    struct Case {
        const char *a, *b;
    } cases[] = {
        {"bell.pt", "africa-frames.txt"},          // LISP, then SPEAR frames
        {"africa-frames.txt", "bell.txt"},         // SPEAR frames, then SPEAR partials
        {"test2.sdif.txt", "lick5.sdif.txt"},      // SDIF tracks numbered from 0, then from 1
        {"lick5.sdif.txt", "test2.sdif.txt"},
        {"lic.sdif.txt", "africa.hrm.sdif.txt"},   // the fundamental, then harmonic tracks
        {"lick5.sdif", "bell.pt"},                 // binary SDIF, then LISP
        {"bell.txt", "test2.sdif"},
    };
    for (const auto& c : cases) {
        const Loaded want = fresh_start(data(c.a));
        ASSERT_GT(want.partials, 0) << c.a;
        SetUp();
        read_in_place(data(c.a));
        const Loaded other = read_in_place(data(c.b));
        EXPECT_EQ(other.afname, data(c.b));
        const Loaded again = read_in_place(data(c.a));
        EXPECT_EQ(difference(want, again), "") << c.a << " after " << c.b;
        EXPECT_EQ(difference(fresh_start(data(c.b)), other), "") << c.b << " after " << c.a;
    }
}

// The interactive reader's dialogue runs again in full, and a file it built before leaves nothing behind.
TEST_F(OpenFileTest, TheInteractiveReaderStartsAfreshEachTime) {
    const std::string numbers = put("numbers.txt", "220 0.5\n330 0.25\n");
    const std::string answers = "y\ny\nfa\nf\na\nf\na\n2 50 -3 0\n";
    SetUp();
    type(answers);
    afname = numbers;
    try {
        load_analysis();
        evaluate_table();
    } catch (const ExitRequest&) {
        FAIL() << out.str();
    }
    const Loaded want = loaded(printed());
    ASSERT_EQ(want.partials, 2);
    SetUp();
    read_in_place(data("bell.pt"));
    read_in_place(numbers, answers);
    const Loaded built = read_in_place(data("bell.pt"));
    const Loaded again = read_in_place(numbers, answers);
    EXPECT_EQ(difference(want, again), "");
    EXPECT_EQ(difference(fresh_start(data("bell.pt")), built), "");
}

// A file that cannot be read is refused with its reason; the table, its ranges and the file name stay as the
// last good reading left them, and the next good reading works as ever.
TEST_F(OpenFileTest, ARefusedFileKeepsTheAnalysisInMemory) {
    struct Case {
        const char* name;
        std::string path;
        std::string answers;
        std::string refusal;  // the refusal's start
        std::string line;     // a line the reading printed before it
    } cases[] = {
        {"a directory", dir, "", "Lumentrove> Cannot open file \"" + dir + "\"", ""},
        {"a missing file", dir + "/none.pt", "", "Lumentrove> Cannot open file", ""},
        {"a text declined", put("words.txt", "nothing to see here\n"), "n\n", "Lumentrove> \"",
         "Lumentrove> Cannot recognize file type\n"},
        {"a text with no partials", put("empty.txt", "1 2\n"), "y\nn\n", "Lumentrove> \"",
         "Lumentrove> Reading interactively:\n"},
        {"a text read with a bad word", put("nums.txt", "1 2\n"), "y\ny\nffa\n", "Lumentrove> \"",
         "Lumentrove> the parameters are f, a and d, each at most once\n"},
        {"a text giving no partial", put("zero.txt", "0 0\n"), "y\ny\nf\nf\nf\n", "Lumentrove> No valid partials in",
         ""},
        {"a corrupt LISP list", put("bad.pt", "( PARTIALS 2\n( POINTS 3 0.0 100 0.5 x y z )\n"), "",
         "Lumentrove> \"", ""},
        {"a SPEAR text cut short", put("cut.txt", "par-text-partials-format\npoint-type time frequency amplitude\n"
                                                  "partials-count 2\npartials-data\n0 3 0.0 1.0\n0.0 100 0.1\n"),
         "", "Lumentrove> \"", ""},
    };
    const Loaded good = fresh_start(data("bell.txt"));
    for (const auto& c : cases) {
        SetUp();
        read_in_place(data("bell.txt"));
        const Loaded before = loaded("");
        type(c.answers);
        con.begin_command();
        EXPECT_FALSE(read_analysis_in_place(c.path)) << c.name;
        const std::string said = printed();
        EXPECT_EQ(con.refusal().rfind(c.refusal, 0), 0u) << c.name << ": " << con.refusal() << "\n" << said;
        EXPECT_NE(said.find(c.line), std::string::npos) << c.name << "\n" << said;
        // The refusal is the reading's last word: nothing ends, nothing waits for a confirmation.
        EXPECT_TRUE(said.ends_with(con.refusal() + "\n")) << c.name << "\n" << said;
        // The program goes on, so no line may say it ends.
        EXPECT_EQ(said.find("xiting"), std::string::npos) << c.name << "\n" << said;
        EXPECT_EQ(difference(before, loaded("")), "") << c.name;
        EXPECT_EQ(difference(good, read_in_place(data("bell.txt"))), "") << c.name << " then bell.txt";
    }
}

// What the analysis replaced leaves behind in the running program: Open... and the list's keys start the
// history, the unsaved mark, the picks, the render and the saved name afresh after a good reading, and leave
// every one of them alone after a refused one or a "n".
class OpenCommandTest : public OpenFileTest {
protected:
    void SetUp() override {
        OpenFileTest::SetUp();
        reset_saves();
        reset_file_list();
        reset_view_state();
        afname = data("bell.pt");
        load_analysis();
        evaluate_table();
        // An edit recorded as a step, picks, a render, a save and a zoomed view: all of the open analysis.
        run_as_step("Lower", [] {
            parray[0][0].amp -= 1;
            return true;
        });
        foundSubscriptions[0] = 3;
        foundSubscriptions[1] = 1;
        foundSubscriptions[4] = 1;
        found = 1;
        install_render_buffer(std::vector<float>(64, 0.5f), 64);
        std::filesystem::remove(dir + "/saved.sdif");
        type(dir + "/saved.sdif\n");
        ASSERT_TRUE(save_table(false));
        run_as_step("Lower again", [] {
            parray[0][0].amp -= 1;
            return true;
        });
        gCamera.aperture = 1;
        printed();
    }
    void TearDown() override {
        detach_render_buffer();
        reset_saves();
        reset_file_list();
        OpenFileTest::TearDown();
    }
    void expect_kept(const char* why) {
        EXPECT_EQ(afname, data("bell.pt")) << why;
        EXPECT_EQ(undo_steps(), 2u) << why;
        EXPECT_TRUE(table_has_unsaved_changes()) << why;
        EXPECT_EQ(foundSubscriptions[0], 3) << why;
        EXPECT_NE(fBuffer(), nullptr) << why;
        EXPECT_EQ(saved_name(), dir + "/saved.sdif") << why;
        EXPECT_EQ(gCamera.aperture, 1) << why;
    }
    void expect_afresh(const std::string& file) {
        EXPECT_EQ(afname, file);
        EXPECT_EQ(undo_steps(), 0u);
        EXPECT_EQ(redo_steps(), 0u);
        EXPECT_FALSE(table_has_unsaved_changes());
        for (int i = 0; i < 4; ++i) EXPECT_EQ(foundSubscriptions[i], -1) << i;
        EXPECT_EQ(foundSubscriptions[4], 0);
        EXPECT_EQ(found, 0);
        EXPECT_EQ(fBuffer(), nullptr);
        EXPECT_EQ(saved_name(), "");
        EXPECT_EQ(gCamera.aperture, kDefaultAperture);
        EXPECT_EQ(title, "Lumentrove: " + file);
    }
};

TEST_F(OpenCommandTest, OpenAsksThenKeepsOrReplacesTheAnalysis) {
    const Loaded before = loaded("");
    struct Case {
        const char* name;
        std::string typed;
        std::string said;  // the line that ends the command
    } cases[] = {
        {"answered n", "n\n", "Command cancelled\n"},
        {"cancelled at the name", "y\n-c\n", "Command cancelled\n"},
        {"a folder", "y\n" + dir + "\n", "Lumentrove> Cannot open file \"" + dir + "\"\n"},
    };
    for (const auto& c : cases) {
        type(c.typed);
        run_menu_command(kMenuOpen, 0);
        const std::string said = printed();
        EXPECT_NE(said.find("Lumentrove> Open another file with unsaved changes? (y/n) "), std::string::npos) << c.name;
        EXPECT_TRUE(said.ends_with(c.said)) << c.name << "\n" << said;
        expect_kept(c.name);
        EXPECT_EQ(difference(before, loaded("")), "") << c.name;
    }
    const Loaded want = fresh_start(data("bell.txt"));
    // fresh_start reset the run: the analysis of SetUp once more.
    OpenCommandTest::SetUp();
    type("y\n" + data("bell.txt") + "\n");
    run_menu_command(kMenuOpen, 0);
    const std::string said = printed();
    expect_afresh(data("bell.txt"));
    EXPECT_EQ(difference(want, loaded(said.substr(said.find("Opening: ")))), "");
}

TEST_F(OpenCommandTest, RevertReadsTheSavedFileAgain) {
    const std::string saved = dir + "/saved.sdif";
    const Loaded want = fresh_start(saved);
    OpenCommandTest::SetUp();
    type("n\n");
    run_menu_command(kMenuRevert, 0);
    EXPECT_TRUE(printed().ends_with("Lumentrove> Read \"" + saved + "\" again from disk, losing the changes? (y/n) Command cancelled\n"));
    expect_kept("answered n");
    type("y\n");
    run_menu_command(kMenuRevert, 0);
    const std::string said = printed();
    EXPECT_EQ(difference(want, loaded(said.substr(said.find("Opening: ")))), "");
    EXPECT_EQ(undo_steps(), 0u);
    EXPECT_FALSE(table_has_unsaved_changes());
    EXPECT_EQ(saved_name(), saved);  // the same document: Save writes to it again without asking
    EXPECT_EQ(fBuffer(), nullptr);
}

TEST_F(OpenCommandTest, TheListsKeysStepOverAFileThatCannotBeRead) {
    const std::string missing = dir + "/gone.pt";
    file_list.names = {data("bell.pt"), missing, data("bell.txt")};
    struct Step {
        int key;
        std::string typed;
        std::string said;
        std::string afname;
    } steps[] = {
        {GLUT_KEY_PAGE_UP, "", "Lumentrove> No previous file in the list\n", data("bell.pt")},
        {GLUT_KEY_PAGE_DOWN, "y\n", "Lumentrove> Cannot open file \"" + missing + "\"\n", data("bell.pt")},
        {GLUT_KEY_PAGE_DOWN, "y\n", "Mean time interval between points = ", data("bell.txt")},
        {GLUT_KEY_PAGE_DOWN, "", "Lumentrove> No next file in the list\n", data("bell.txt")},
    };
    for (const auto& st : steps) {
        type(st.typed);
        con.begin_command();
        dispatch_special(st.key, 0, 0, 0);
        const std::string said = printed();
        EXPECT_NE(said.find(st.said), std::string::npos) << said;
        EXPECT_EQ(afname, st.afname) << said;
    }
    expect_afresh(data("bell.txt"));
    EXPECT_EQ(file_list.current, 2u);
}

}  // namespace
