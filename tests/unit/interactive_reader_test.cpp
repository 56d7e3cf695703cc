// The interactive reader: the dialogues, the classification of numbers and the synthetic partials it builds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/startup.h"
#include "formats/interactive_reader.h"
#include "reader_test_support.h"

namespace {

using InteractiveTest = ReaderTest;

TEST_F(InteractiveTest, FrequenciesBecomeRegularPartials) {
    dbp = 1;  // the per-item lines checked here print with debug printing (d) only
    type("y\nf\nf\nf\nf\n1 10 -20 0\n");
    ASSERT_EQ(read_interactive_file(tokenize_text("peaks 220, 330 abc 440\n")), 0) << said();
    EXPECT_NE(said().find("    text:  \"220\"  \t(f|a|d/n)?: "), std::string::npos);
    EXPECT_EQ(said().find("\"abc\""), std::string::npos);  // not offered at all
    EXPECT_NE(said().find("(no space, in reading order): Sequence of arguments: f\n"), std::string::npos);
    EXPECT_TRUE(said_line("f @ 0"));
    EXPECT_NE(said().find("<decay/s.>\n\t\t 1.00 10 -20.00  0.0\n"), std::string::npos);
    EXPECT_TRUE(said_line("Num. Partials: 3"));
    EXPECT_TRUE(said_line("npoints[2] = 10"));
    ASSERT_EQ(partials, 3);
    const float freqs[] = {220, 330, 440};
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(parray[k].size(), 10u);
        EXPECT_FLOAT_EQ(parray[k][5].freq, freqs[k]);
        EXPECT_NEAR(parray[k][9].time, 0.9f, 1e-6);
        EXPECT_FLOAT_EQ(parray[k][0].amp, -26.0f);
        EXPECT_FLOAT_EQ(parray[k][4].amp, -20.0f);
        EXPECT_FLOAT_EQ(parray[k][8].amp, -72.0f);
        EXPECT_FLOAT_EQ(parray[k][9].amp, -100.0f);
    }
    EXPECT_FLOAT_EQ(maxamp, -20.0f);
    EXPECT_EQ(xarray[2].index, 2);
}

TEST_F(InteractiveTest, SubsonicValuesActAsRatios) {
    type("y\nf\nf\nf\nf\n1 10 -20 0\n100\n");
    ASSERT_EQ(read_interactive_file(tokenize_text("1 2 3")), 0) << said();
    EXPECT_TRUE(said_line("Minimal detected frequency of 1.00 Hz is a subsonic"));
    EXPECT_TRUE(said_line("Enter a desired lowest partial's frequency: 100.000000"));
    ASSERT_EQ(partials, 3);
    EXPECT_FLOAT_EQ(parray[0][0].freq, 100.0f);
    EXPECT_FLOAT_EQ(parray[1][0].freq, 200.0f);
    EXPECT_FLOAT_EQ(parray[2][0].freq, 300.0f);
}

// A lowest frequency of no more than 0 Hz is asked for again; one below 1 Hz is taken, and the evaluation keeps
// the logarithmic axis finite over it.
TEST_F(InteractiveTest, TheSubsonicQuestionIsAskedAgainUntilTheAnswerIsAboveZero) {
    type("y\nf\nf\nf\nf\n1 10 -20 0\n0\n-3\n0.5\n");
    ASSERT_EQ(read_interactive_file(tokenize_text("1 2 3")), 0) << said();
    const std::string question = "Enter a desired lowest partial's frequency: ";
    std::size_t asked = 0;
    for (auto p = said().find(question); p != std::string::npos; p = said().find(question, p + 1)) ++asked;
    EXPECT_EQ(asked, 3u);
    ASSERT_EQ(partials, 3);
    EXPECT_FLOAT_EQ(parray[2][0].freq, 1.5f);
    evaluate_table();
    EXPECT_FLOAT_EQ(minfreq, 0.5f);
    EXPECT_NEAR(logmaxfreq, std::log2(3.0), 1e-5);
    EXPECT_NEAR(parray[2][3].logfreq, 1.0f, 1e-6);
    EXPECT_STREQ(check_table(), "");
}

// A breakpoint count announced from a short scaled duration may not fit it: the count kept is said too.
TEST_F(InteractiveTest, APartialShorterThanItsPointsSaysHowManyItKeeps) {
    dbp = 1;  // the per-item lines checked here print with debug printing (d) only
    type("y\nfad\nf\na\nd\nf\na\nd\n1 10 -20 0\n");
    ASSERT_EQ(read_interactive_file(tokenize_text("100 0.5 1 200 0.5 0.05")), 0) << said();
    EXPECT_TRUE(said_line("npoints[1] = 3"));
    EXPECT_TRUE(said_line("npoints[1] = 1 within its scaled duration"));
    ASSERT_EQ(partials, 2);
    EXPECT_EQ(parray[0].size(), 11u);
    EXPECT_EQ(parray[1].size(), 1u);
    EXPECT_EQ(npoints[1], 1);
}

TEST_F(InteractiveTest, SlashThenYesEndsTheReading) {
    type("y\nfa\nf\na\nf\n/\ny\n1 10 -20 0\n");
    ASSERT_EQ(read_interactive_file(tokenize_text("100 0.5 200 0.25 300")), 0) << said();
    EXPECT_TRUE(said_line("f @ pos.0\t @ pos.1"));
    EXPECT_NE(said().find("Finish reading? (y/n): "), std::string::npos);
    EXPECT_EQ(partials, 1);  // 200 was classified but its description never completed
}

TEST_F(InteractiveTest, DurationsAndLinearAmplitudesAreScaled) {
    dbp = 1;  // the per-item lines checked here print with debug printing (d) only
    // Two descriptions f a d: durations 2 and 1 scaled to D = 1; amplitudes relative to the larger one.
    type("y\nfad\nf\na\nd\nf\na\nd\n1 10 -20 -1\n");
    ASSERT_EQ(read_interactive_file(tokenize_text("100 0.5 2 200 0.25 1")), 0) << said();
    EXPECT_TRUE(said_line("f @ pos.0,  a @ pos.1,  d @ pos.2"));
    EXPECT_TRUE(said_line("scaled dur.[1] = 0.500000"));
    EXPECT_NE(said().find("\t\t 1.00 10 -20.00 full decay\n"), std::string::npos);
    ASSERT_EQ(partials, 2);
    ASSERT_EQ(parray[0].size(), 11u);  // 10 points per second over 1 s, and the one at the end
    ASSERT_EQ(parray[1].size(), 6u);
    EXPECT_NEAR(parray[1][5].time, 0.5f, 1e-6);
    // Full decay from the description's own level: -20 dB for the loudest, -26.02 dB for the one at half.
    EXPECT_NEAR(parray[0][1].amp, -20.0f - 80.0f / 11, 1e-4);
    EXPECT_NEAR(parray[1][1].amp, -26.0206f - (100 - 26.0206f) / 6, 1e-3);
    EXPECT_FLOAT_EQ(parray[1][5].amp, -100.0f);
    for (int k = 0; k < 2; ++k)
        for (std::size_t j = 1; j < parray[k].size(); ++j) EXPECT_GE(parray[k][j].time, parray[k][j - 1].time);
}

// The first description decides how counts are made; each description's own letters decide its times and
// decay. The second here was given two frequencies and no duration: three points from the start, rising.
TEST_F(InteractiveTest, EachDescriptionsLettersDecideItsTimesAndDecay) {
    type("y\nfd\nf\nd\nf\nf\n1 10 -20 -1\n");
    ASSERT_EQ(read_interactive_file(tokenize_text("220 0.5 330 440")), 0) << said();
    ASSERT_EQ(partials, 2);
    ASSERT_EQ(parray[0].size(), 11u);
    ASSERT_EQ(parray[1].size(), 3u);
    EXPECT_FLOAT_EQ(parray[1][0].freq, 440.0f);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(parray[1][j].time, 0.1f * j, 1e-6) << j;
    EXPECT_FLOAT_EQ(parray[1][0].amp, -26.0f);
    EXPECT_NEAR(parray[0][1].amp, -20.0f - 80.0f / 11, 1e-4);
}

TEST_F(InteractiveTest, DecayRules) {
    const struct {
        const char* name;
        const char* word;
        const char* answers;
        const char* file;
        float step_db;  // the change per breakpoint inside the partial
    } cases[] = {
        {"full decay with d", "fd", "f\nd\n0.9 10 -20 -1\n", "100 1", -8.0f},
        {"negative decay without d rises", "f", "f\n1 10 -20 -5\n", "100", 0.5f},
        {"positive decay falls", "f", "f\n1 10 -20 10\n", "100", -1.0f},
    };
    for (const auto& c : cases) {
        SetUp();
        type(std::string("y\n") + c.word + "\n" + c.answers);
        ASSERT_EQ(read_interactive_file(tokenize_text(c.file)), 0) << c.name << said();
        ASSERT_EQ(partials, 1) << c.name;
        const auto& b = parray[0];
        ASSERT_GE(b.size(), 10u) << c.name;
        EXPECT_NEAR(b[2].amp - b[1].amp, c.step_db, 1e-4) << c.name;
    }
}

TEST_F(InteractiveTest, DeclinedOrMeaninglessReadingsLeadToTheClosingDialogue) {
    const struct {
        const char* name;
        const char* typed;
        const char* message;
    } cases[] = {
        {"declined", "maybe\nn\n", "Lumentrove> Reading interactively:"},
        {"no frequency", "y\nad\n", "            don't make sense"},
        {"too few points", "y\nf\nf\n0.2 10 -20 0\n", "Not enough points - min. 3 per partial"},
        {"typed amplitude out of range", "y\nf\nf\n1 10 3000 0\n",
         "Lumentrove> an amplitude of 3000 dB is out of range"},
        {"level rising out of range", "y\nf\nf\n1 10 -20 -1e9\n", "Lumentrove> the answers give levels out of range"},
        {"too many points", "y\nf\nf\n1000000 1000000 -20 0\n",
         "Lumentrove> 10000001 points are more than the 10000000 a table may be built with"},
    };
    for (const auto& c : cases) {
        SetUp();
        type(c.typed);
        EXPECT_EQ(read_interactive_file(tokenize_text("100")), -1) << c.name;
        EXPECT_NE(said().find(c.message), std::string::npos) << c.name << "\n" << said();
        EXPECT_EQ(partials, 0) << c.name;
    }
    SetUp();
    type("y\nffa\n");
    try {
        read_interactive_file(tokenize_text("100"));
        ADD_FAILURE() << "a repeated letter must end the program";
    } catch (const ExitRequest& e) {
        EXPECT_EQ(e.status, -1);
    }
}

TEST_F(InteractiveTest, DescriptionsWithoutAFrequencyAreLeftOut) {
    type("y\nfa\nf\na\na\nf\n1 10 -20 0\n");
    ASSERT_EQ(read_interactive_file(tokenize_text("0 0.5 0.25 300")), 0) << said();
    ASSERT_EQ(partials, 1);
    EXPECT_FLOAT_EQ(parray[0][0].freq, 300.0f);
}

}  // namespace
