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

// The window names a waiting dialogue by its question: what follows the last prompt marker of the lines printed
// since the command began, or else the last line; colours, tabs and repeated blanks dropped.
TEST_F(Console_, DialoguePromptIsTheQuestionAsked) {
    const struct {
        const char* printed;
        const char* prompt;
    } cases[] = {
        {"\x1b[31mLumentrove> \x1b[0mProcess: Shift:\tGain\t Lumentrove > Enter gain shift (dB):\n             ",
         "Enter gain shift (dB):"},
        {"\x1b[31mLumentrove> \x1b[0mGenerate artificial harmonics...\t Enter: <number>, <type>\n"
         "       <type>: a = all\n",
         "Generate artificial harmonics... Enter: <number>, <type>"},
        {"Enter SDIF Spectral Envelope file name:\nlumentrove> ", "Enter SDIF Spectral Envelope file name:"},
        {"\nLaunch UNIX shell? Which? ", "Launch UNIX shell? Which?"},
        {"Lumentrove> ", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(prompt_of(c.printed), c.prompt) << c.printed;

    // Each read takes the question printed since the last one; a command begins with none.
    con.printf("Lumentrove > Enter time shift value:\n");
    type("1 2\n");
    con.read_token();
    EXPECT_EQ(con.dialogue_prompt(), "Enter time shift value:");
    con.read_token();  // nothing printed in between: the same question
    EXPECT_EQ(con.dialogue_prompt(), "Enter time shift value:");
    con.begin_command();
    EXPECT_EQ(con.dialogue_prompt(), "");
}

TEST_F(Console_, RefusalIsKeptUntilTheNextCommand) {
    con.begin_command();
    EXPECT_EQ(con.refusal(), "");
    con.refuse("Lumentrove> nothing selected");
    EXPECT_EQ(printed(), "Lumentrove> nothing selected\n");
    EXPECT_EQ(con.refusal(), "Lumentrove> nothing selected");
    con.line("a later line");  // other text leaves it
    EXPECT_EQ(con.refusal(), "Lumentrove> nothing selected");
    con.begin_command();
    EXPECT_EQ(con.refusal(), "");
}
