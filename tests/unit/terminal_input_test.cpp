// Standard input through the console's terminal buffer: the terminal's lines and the window's answers, whichever
// comes first, the window alone once standard input has ended, and the end of input without a window.
#include <fcntl.h>
#include <unistd.h>

#include <istream>
#include <string>

#include "core/terminal_input.h"
#include "test_support.h"

namespace {

// Standard input replaced by a pipe for the length of a test.
class TerminalInputTest : public ConsoleTest {
protected:
    int saved_stdin = -1;
    int writer = -1;

    void SetUp() override {
        ConsoleTest::SetUp();
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        saved_stdin = dup(STDIN_FILENO);
        ASSERT_EQ(dup2(fds[0], STDIN_FILENO), STDIN_FILENO);
        close(fds[0]);
        writer = fds[1];
    }
    void TearDown() override {
        answer_from_window = nullptr;
        if (writer >= 0) close(writer);
        dup2(saved_stdin, STDIN_FILENO);
        close(saved_stdin);
        ConsoleTest::TearDown();
    }
    void terminal_types(const std::string& text) {
        ASSERT_EQ(write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void terminal_closes() {
        close(writer);
        writer = -1;
    }
};

// The window's events run between looks at the terminal; the answer typed there is given to the third look.
int looks = 0;
int last_wait = -1;
std::optional<std::string> window_answers_on_third_look(int wait_ms) {
    last_wait = wait_ms;
    if (++looks % 3) return std::nullopt;
    return std::string("-6");
}

TEST_F(TerminalInputTest, TerminalAndWindowWhicheverAnswersFirst) {
    TerminalInput buffer;
    std::istream terminal(&buffer);
    std::string line;

    // Nothing on the terminal: the window's answer, echoed on the console as if typed there.
    looks = 0;
    answer_from_window = window_answers_on_third_look;
    ASSERT_TRUE(std::getline(terminal, line));
    EXPECT_EQ(line, "-6");
    EXPECT_EQ(looks, 3);
    EXPECT_EQ(last_wait, 0);  // the terminal's look did the waiting
    EXPECT_EQ(printed(), "-6\n");

    // A line on the terminal is taken as it is, with no echo (the terminal showed it).
    terminal_types("typed here\n");
    looks = 0;
    ASSERT_TRUE(std::getline(terminal, line));
    EXPECT_EQ(line, "typed here");
    EXPECT_EQ(printed(), "");

    // Standard input ended: the window alone answers, waiting on its own events.
    terminal_closes();
    looks = 0;
    ASSERT_TRUE(std::getline(terminal, line));
    EXPECT_EQ(line, "-6");
    EXPECT_TRUE(buffer.ended());
    EXPECT_GT(last_wait, 0);

    // Without a window the end of input is the end.
    answer_from_window = nullptr;
    EXPECT_FALSE(std::getline(terminal, line));
}

// Dropping a line typed ahead takes what waits and never waits itself, also at the end of input.
TEST_F(TerminalInputTest, TypedAheadLineIsDroppedWithoutWaiting) {
    TerminalInput buffer;
    EXPECT_FALSE(buffer.text_waiting());
    terminal_types("ahead\n");
    EXPECT_TRUE(buffer.text_waiting());
    terminal_closes();
    std::istream terminal(&buffer);
    std::string line;
    ASSERT_TRUE(std::getline(terminal, line));
    EXPECT_EQ(line, "ahead");
    EXPECT_FALSE(buffer.text_waiting());
    EXPECT_TRUE(buffer.ended());
}

}  // namespace
