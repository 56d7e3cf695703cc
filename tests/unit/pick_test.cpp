// Pick by criteria: the console dialogue word for word, and the size, time and alternate picks.
#include <gtest/gtest.h>

#include "edit/pick.h"
#include "edit_fixture.h"

namespace {

// Feeds typed answers to the pick dialogue over small tables whose result can be worked out by
// hand, then compares the printed text and the breakpoint flags. One test runs a table of answers,
// resetting the state for each row. The others call the pick functions directly or pick repeatedly
// on one table, to show what a pick adds, replaces or leaves alone.
const char* const kSyntax = "size  [<|>]  num_points\nstart [<|>|time0] time1\nendt  [<|>|time0] time1\n> ";

struct Pick : TableTest {
    // Partials of 2, 5, 3 and 4 points starting at 0, 0.5, 1 and 1.5 s, 0.5 s apart: they end at 0.5, 2.5, 2, 3 s.
    void four() {
        load({steady(2, 0, 0.5f, 100), steady(5, 0.5f, 0.5f, 200), steady(3, 1, 0.5f, 300), steady(4, 1.5f, 0.5f, 400)});
        // Reading the console empties it, so dialogue() later returns only what pick() prints.
        console();
    }
    static std::string picked() {
        std::string s;
        // A partial counts as picked only when none of its flags is '0': "11" gives 1, a partly
        // selected "0010" gives 0.
        for (int i = 0; i < partials; ++i) s += flags(i).find('0') == std::string::npos ? '1' : '0';
        return s;
    }
    std::string dialogue(const std::string& answers) {
        type(answers);
        pick();
        return console();
    }
};

TEST_F(Pick, Criteria) {
    struct Case {
        const char* answers;
        std::string printed;  // after the syntax lines
        std::string picked;
    };
    // Time bounds are strict, and an open side takes its limit from the sound, here 0 or 3 s. So
    // "start > 0.5" drops partial 1, which starts at exactly 0.5, and keeps those at 1 and 1.5:
    // "0011".
    const Case cases[] = {
        {"size < 4", "Pick by: size < 4 points\n", "1010"},
        {"size > 3", "Pick by: size > 3 points\n", "0101"},
        {"size < 5", "Pick by: size < 5 points\n", "0000"},  // not below the longest partial
        {"size > 9", "Pick by: size > 9 points\n", "0000"},
        {"size < 1", "Pick by: size < 1 points\n", "0000"},
        {"size = 3", "Pick by: size = 3 points\n", "0000"},
        {"size > many", "Pick by: size > 0 points\n", "0000"},
        {"start < 1.2", "Pick by: 0.000000 < start < 1.200000\n", "0110"},  // 0 is excluded
        {"start > 0.5", "Pick by: 0.500000 < start < 3.000000\n", "0011"},
        {"start 0.4 1.5", "Pick by: 0.400000 < start < 1.500000\n", "0110"},
        {"start 2 1", "Pick by: 2.000000 < start < 1.000000\n", "0000"},
        {"start > 4", "Bad value\n", "0000"},
        {"start -1 2", "Bad value\n", "0000"},
        {"start < x", "Pick by: 0.000000 < start < 3.000000\n", "0111"},
        {"endt < 2.5", "Pick by: 0.000000 < endt < 2.500000\n", "1010"},
        {"endt > 2", "Pick by: 2.000000 < endt < 3.000000\n", "0100"},  // the end at sndlen is excluded
        {"endt 1 3.5", "Bad value\n", "0000"},
        {"-c", "Command cancelled\n", "0000"},
        {"harm", "Not implemented yet...\n", "0000"},
        {"bad", "Not implemented yet...\n", "0000"},
        {"amp", "Not implemented yet...\n", "0000"},
        {"odd", "Not implemented yet...\n", "1010"},
        {"loud", "No matching criteria recognized\n", "0000"},
        {"", "", "0000"},  // end of input
        {"size <", "", "0000"},
    };
    for (const auto& c : cases) {
        // Size and time picks add to the selection, so without this reset one row's picks would
        // show up in the next.
        SetUp();
        four();
        EXPECT_EQ(dialogue(c.answers), kSyntax + c.printed) << c.answers;
        EXPECT_EQ(picked(), c.picked) << c.answers;
        bool any = c.picked.find('1') != std::string::npos;
        EXPECT_EQ(selected, any ? 1 : 0) << c.answers;
        EXPECT_EQ(sweepSelect, any ? 1 : 0) << c.answers;
        EXPECT_STREQ(check_table(), "");
    }
}

TEST_F(Pick, EndPickIncludesTheEndWhenTheMaterialStartsLater) {
    // The second partial ends at 3 s; with sndlen alone as the strict upper limit, 3 < 3 would
    // fail and leave it out.
    load({steady(2, 0.5f, 0.5f, 100), steady(3, 1, 1, 200)});  // sndstart 0.5, sndlen 3: upper limit 3.5
    pick_by_endTime(1.5f, sndstart + sndlen);
    EXPECT_EQ(picked(), "01");
}

TEST_F(Pick, SizeAndTimeAddToTheSelectionWhileOddReplacesIt) {
    four();
    // Partly set flags on partials that the size pick does not match, to show that it clears
    // nothing.
    set_flags(1, "01000");
    set_flags(3, "0010");
    peval[1].selected = 1;
    pick_by_size("<", 3);
    EXPECT_EQ(flags(0), "11");
    EXPECT_EQ(flags(1), "01000");
    EXPECT_EQ(flags(3), "0010");
    EXPECT_EQ(peval[0].selected, 0);  // partial flags stay as they were
    EXPECT_EQ(peval[1].selected, 1);
    foundSubscriptions[0] = 3;
    foundSubscriptions[4] = 1;
    type("odd");
    pick();
    EXPECT_EQ(flags(0), "11");
    EXPECT_EQ(flags(1), "00000");
    EXPECT_EQ(flags(2), "111");
    EXPECT_EQ(flags(3), "0000");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(peval[i].selected, i % 2 == 0 ? 1 : 0) << i;
    EXPECT_EQ(foundSubscriptions[0], 3);  // picks stay
    EXPECT_EQ(foundSubscriptions[4], 1);
}

TEST_F(Pick, OddOnAnEmptyTable) {
    EXPECT_EQ(dialogue("odd"), std::string(kSyntax) + "Not implemented yet...\n");
    EXPECT_EQ(selected, 0);
    // With no partials the alternate pick leaves this flag as it finds it, be it 0 or 1.
    selected = 1;
    pick_alternate();
    EXPECT_EQ(selected, 1);
}

TEST_F(Pick, TheDialogueReadsOnFromWhereTheConsoleStands) {
    four();
    // Spaces and line breaks both separate answers. The first pick takes three words and leaves
    // "start < 1" for the second, which adds partial 1 (0.5 s) to partial 0.
    EXPECT_EQ(dialogue("size\n<\n3 start < 1"), kSyntax + std::string("Pick by: size < 3 points\n"));
    pick();
    EXPECT_EQ(console(), kSyntax + std::string("Pick by: 0.000000 < start < 1.000000\n"));
    EXPECT_EQ(picked(), "1100");
}

}  // namespace
