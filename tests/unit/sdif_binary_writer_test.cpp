// The binary SDIF exports and Save: what is saved reopens as the same table, bit for bit, however often; the
// name dialogue, the replace question and the selection export.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/document_state.h"
#include "core/startup.h"
#include "export_test_support.h"
#include "formats/load.h"
#include "formats/sdif_binary_reader.h"
#include "formats/sdif_binary_writer.h"
#include "formats/sdif_save.h"

namespace {

// Plays the user of the save dialogue: the answers are typed ahead, then the save is called and
// takes them in order. The state of saving is reset on both sides of a test, inside the set-up and
// tear-down of the base class, so that no test meets a file name remembered from another.
class SdifSaveTest : public ExportTest {
protected:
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
        reset_table();
        // load_analysis takes no argument; the name reaches it through afname, which must be set
        // first. Evaluation comes last because it works on the loaded table.
        afname = file;
        load_analysis();
        evaluate_table();
    }
    bool save_as(const std::string& name) {
        // The name has to be waiting before the save asks for it. The true makes the save ask even
        // when a name is already remembered.
        type(name + "\n");
        return save_table(true);
    }
};

// Times, frequencies, levels, phases and the order of the partials, compared exactly.
void expect_same_table(const std::vector<std::vector<Breakpoint>>& want) {
    // An assertion that fails here leaves only this function; the calling test carries on.
    ASSERT_EQ(parray.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(parray[i].size(), want[i].size()) << i;
        for (std::size_t j = 0; j < want[i].size(); ++j) {
            const Breakpoint &a = parray[i][j], &b = want[i][j];
            // Compares the bits, since == would take -0.0 for 0.0. Field by field, so anything
            // else in a breakpoint does not count.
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
        // Each of the three cycles is compared with this first table, not with the one before, so
        // small drifts cannot add up unseen.
        const auto loaded = parray;
        std::string first;
        for (int cycle = 1; cycle <= 3; ++cycle) {
            SCOPED_TRACE(cycle);
            // A new name for each cycle, so the question about replacing a file does not come up.
            const std::string file = path(std::string(name) + "." + std::to_string(cycle) + ".sdif");
            ASSERT_TRUE(save_as(file)) << printed();
            EXPECT_FALSE(table_has_unsaved_changes());
            const std::string bytes = slurp(file);
            if (cycle == 1) first = bytes;
            else EXPECT_EQ(bytes, first);
            // The line looked for below must come from this opening, not from anything printed
            // earlier.
            out.str("");
            open(file);
            EXPECT_NE(printed().find("Written by this program: levels and phases are read as saved\n"),
                      std::string::npos);
            expect_same_table(loaded);
        }
    }
}

TEST_F(SdifSaveTest, ExtremeLevelsRepeatedTimesAndPhasesSurviveASave) {
    // Two points share a time within each partial, so their order must survive as well. A level
    // turned into a float amplitude and back can lose its last bits, which the exact comparison
    // would show.
    make_table({{{0, 100, -140}, {0.5f, 100, -200}, {0.5f, 150, 30}, {1, 200, 399}},
                {{0.25f, 1e-3f, -6.0206f}, {0.25f, 21000, -96.5f}}});
    // The rows above give time, frequency and level only, so the phases are set by hand.
    parray[0][2].phase = 6.2f;
    parray[1][1].phase = 0.001f;
    const auto want = parray;
    ASSERT_TRUE(save_as(path("x.sdif")));
    reset_table();
    std::string bytes = slurp(path("x.sdif"));
    // Calls the reader directly, without the evaluation that open() adds, so the reader alone must
    // restore the table.
    ASSERT_EQ(read_sdif_binary(bytes), 0) << printed();
    expect_same_table(want);
}

TEST_F(SdifSaveTest, SaveAsksForANameOnceAndAsksBeforeReplacingAFileItDidNotWrite) {
    make_table({{{0, 100, -10}, {1, 100, -10}}});
    note_table_changed();
    const std::string mine = path("mine.sdif");
    type(mine + "\n");
    // false means saving under the known name; as there is none yet, the dialogue asks all the
    // same.
    ASSERT_TRUE(save_table(false));
    EXPECT_NE(printed().find("Enter file name: \n                 Saving 1 partials to: " + mine + "\n\tdone\n"),
              std::string::npos);
    EXPECT_EQ(saved_name(), mine);
    EXPECT_FALSE(table_has_unsaved_changes());

    // Its own file is written again without a question.
    parray[0][0].freq = 123;
    note_table_changed();
    // No answer is waiting, so this save has to manage without a question.
    type("");
    ASSERT_TRUE(save_table(false));
    // Compares the whole output and not a part of it, so a prompt of any kind would fail here.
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
    // The refused name must not be remembered either, or the next plain save would go to the other
    // file.
    EXPECT_EQ(saved_name(), mine);

    // "y" replaces it; from then on it is ours.
    type(theirs + "\ny\n");
    EXPECT_TRUE(save_table(true));
    EXPECT_NE(slurp(theirs), "not ours");
    EXPECT_EQ(saved_name(), theirs);
    // Discards the output so far, which includes the question just answered with "y"; the check
    // below must see only the next save.
    printed();
    type("");
    EXPECT_TRUE(save_table(false));
    EXPECT_EQ(printed().find("Replace existing file?"), std::string::npos);

    // A file put in the place of ours by someone else is theirs again.
    std::filesystem::remove(theirs);
    spit(theirs, "new");
    // Only the answer is typed, since the name is already known.
    type("n\n");
    EXPECT_FALSE(save_table(false));
    EXPECT_EQ(slurp(theirs), "new");

    // Cancel, and a name that cannot be a file.
    type("-c\n");
    EXPECT_FALSE(save_table(true));
    EXPECT_NE(printed().find("Command cancelled"), std::string::npos);
    // The name of an existing folder: it fails at creation, and the name remembered before stays.
    type(dir + "\n");
    EXPECT_FALSE(save_table(true));
    EXPECT_NE(printed().find("Cannot create file " + dir), std::string::npos);
    EXPECT_EQ(saved_name(), theirs);
}

TEST_F(SdifSaveTest, BinarySelectedWritesTheSelectionRunsAsPartials) {
    make_table({{{0, 100, -10}, {0.1f, 110, -11}, {0.2f, 120, -12}, {0.3f, 130, -13}, {0.4f, 140, -14}},
                {{0, 200, -20}, {0.1f, 210, -21}, {0.2f, 220, -22}}});
    // Nothing is selected yet. The export must end with its message and leave no empty file under
    // the name.
    type(path("none.sdif") + "\n");
    sdif_binary(1);
    EXPECT_NE(printed().find("Number of candidates: 0\nSelection doesn't meet criteria\nProgram found nothing to "
                             "export\n"),
              std::string::npos);
    EXPECT_FALSE(exists(path("none.sdif")));

    // One flag for each breakpoint. The selected points 1 to 3 of the first partial and 1 to 2 of
    // the second form one run each, hence 2 partials.
    select_flags(0, {0, 1, 1, 1, 0});
    select_flags(1, {0, 1, 1});
    type(path("sel.sdif") + "\n");
    sdif_binary(1);
    EXPECT_NE(printed().find("Exporting 2 partials to: " + path("sel.sdif") + "\nLumentrove > done\n"),
              std::string::npos);
    // Copied because reading the export replaces the table.
    const auto src = parray;
    reset_table();
    ASSERT_EQ(read_sdif_binary(slurp(path("sel.sdif"))), 0);
    ASSERT_EQ(partials, 2);
    // The runs keep their own times: the first starts at 0.1 s and is not moved to 0.
    std::vector<std::vector<Breakpoint>> want = {{src[0][1], src[0][2], src[0][3]}, {src[1][1], src[1][2]}};
    expect_same_table(want);

    // Binary All, and the existing name refused as the other exports refuse it.
    make_table({{{0, 100, -10}, {1, 100, -10}}});
    // The file from the selection export is still there, so this name is taken.
    type(path("sel.sdif") + "\n");
    sdif_binary(0);
    EXPECT_NE(printed().find("File " + path("sel.sdif") + " exists\n"), std::string::npos);
}

}  // namespace
