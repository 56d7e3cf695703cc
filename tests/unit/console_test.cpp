// The console's file-name reader, yes/no questions and prompt marker.
#include <cstdlib>

#include "test_support.h"

using Console_ = ConsoleTest;

TEST_F(Console_, FileNames) {
    setenv("HOME", "/home/tester", 1);
    struct Case {
        const char* typed;
        const char* name;
        const char* prompts;
    } cases[] = {
        {"bell.pt\n", "bell.pt", ""},
        {"\n\nbell.pt\n", "bell.pt", ""},                       // empty lines are skipped
        {" \nbell.pt\n", "bell.pt", "Enter file name: "},       // a lone blank is refused
        {"my\\ bell.pt\n", "my bell.pt", ""},                   // backslash-blank keeps the blank
        {"bell.pt \n", "bell.pt", ""},                          // one trailing blank is dropped
        {"~/bell.pt\n", "/home/tester/bell.pt", ""},
        {"~/a$(touch x).pt\n", "~/a$(touch x).pt", ""},          // never runs commands
        {"\xef\xbb\xbf" "a\nbell.pt\n", "bell.pt", "Enter file name: "},
        {"last.pt", "last.pt", ""},                              // end of input without a newline
        {"", "", ""},
    };
    for (const auto& c : cases) {
        type(c.typed);
        EXPECT_EQ(con.get_path(true), c.name) << c.typed;
        EXPECT_EQ(printed(), c.prompts) << c.typed;
    }
    type("x\n");
    con.get_path(false);
    EXPECT_EQ(printed(), "Enter file name: ");
}

TEST_F(Console_, YesNoRepeatsUntilAnswered) {
    type("maybe 42 yes");
    EXPECT_EQ(con.ask_yes_no("? "), 'y');
    EXPECT_EQ(printed(), "? ? ? ");
    type("nope");
    EXPECT_EQ(con.ask_yes_no("? "), 'n');
    type("");
    EXPECT_EQ(con.ask_yes_no("? "), 'n');  // end of input declines
}

TEST_F(Console_, PromptMarkerIsRed) {
    con.m();
    con.wip();
    EXPECT_EQ(printed(), "\x1b[31mLumentrove> \x1b[0mNot implemented yet...\n");
}

TEST_F(Console_, LeaveThrowsTheStatus) {
    static int released = 0;
    release_audio_midi = [] { ++released; };
    try {
        leave(-1);
        FAIL();
    } catch (const ExitRequest& e) {
        EXPECT_EQ(e.status, -1);
    }
    release_audio_midi = nullptr;
    EXPECT_EQ(released, 1);
}
