// The window's answer line: editing keys, file-name completion, the console's kept lines and command names, and
// the names the first Save proposes.
#include <GL/freeglut.h>

#include <filesystem>

#include "core/file_completion.h"
#include "export_test_support.h"
#include "formats/sdif_save.h"
#include "view/answer_line.h"

namespace {

// Keys as typed: characters, and special keys written as "<L>", "<R>", "<H>", "<E>".
AnswerKey type_keys(AnswerLine& line, const std::string& keys, bool file_name = false) {
    AnswerKey last = AnswerKey::ignored;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == '<' && i + 2 < keys.size() && keys[i + 2] == '>') {
            const int code = keys[i + 1] == 'L'   ? GLUT_KEY_LEFT
                             : keys[i + 1] == 'R' ? GLUT_KEY_RIGHT
                             : keys[i + 1] == 'H' ? GLUT_KEY_HOME
                                                  : GLUT_KEY_END;
            last = answer_special(line, code);
            i += 2;
        } else {
            last = answer_char(line, static_cast<unsigned char>(keys[i]), file_name);
        }
    }
    return last;
}

TEST(AnswerLine, EditingKeys) {
    const struct {
        const char* keys;
        const char* shown;  // the text with its cursor
        AnswerKey last;
    } cases[] = {
        {"-6", "-6|", AnswerKey::edited},
        {"-6\r", "-6|", AnswerKey::send},
        {"\x1b", "|", AnswerKey::cancel},
        {"12\b3", "13|", AnswerKey::edited},
        {"\b", "|", AnswerKey::ignored},                  // nothing before the cursor
        {"16<L>5", "15|6", AnswerKey::edited},            // typed in at the cursor
        {"abc<H>\x7f", "|bc", AnswerKey::edited},         // Delete takes the one after the cursor
        {"abc<L><L><L><L>", "|abc", AnswerKey::ignored},  // the cursor stops at the start
        {"ab<L><E>c", "abc|", AnswerKey::edited},
        {"ab<R>", "ab|", AnswerKey::ignored},
        {"a\tb", "ab|", AnswerKey::edited},               // Tab does nothing in a question that is no file name
        {"a\x01" "b", "ab|", AnswerKey::edited},          // other control characters are dropped
    };
    for (const auto& c : cases) {
        AnswerLine line;
        EXPECT_EQ(type_keys(line, c.keys), c.last) << c.keys;
        EXPECT_EQ(answer_text_with_cursor(line), c.shown) << c.keys;
    }
}

class Completion : public ExportTest {};

TEST_F(Completion, FileNames) {
    std::filesystem::create_directories(path("takes/first"));
    std::filesystem::create_directories(path("home"));
    spit(path("takes/bell_one.sdif"), "");
    spit(path("takes/bell_two.sdif"), "");
    spit(path("takes/.hidden"), "");
    spit(path("home/mine.pt"), "");
    setenv("HOME", path("home").c_str(), 1);
    const std::string t = path("takes/");
    const struct {
        std::string typed, done;
    } cases[] = {
        {t + "b", t + "bell_"},               // as far as every match agrees
        {t + "bell_o", t + "bell_one.sdif"},  // a single file
        {t + "fi", t + "first/"},             // a single folder, ready for its entries
        {t + "x", t + "x"},                   // nothing matches
        {t + ".h", t + ".hidden"},            // hidden entries only when asked for
        {t, t},                               // "bell_" and "first" share nothing
        {path("none/a"), path("none/a")},     // a folder that is not there
        {"~/mi", "~/mine.pt"},                // the home folder, kept as typed
    };
    for (const auto& c : cases) EXPECT_EQ(complete_file_name(c.typed), c.done) << c.typed;

    // Tab at the end of a file-name question's answer completes it; anywhere else, or in other questions, nothing.
    AnswerLine line{t + "bell_t", (t + "bell_t").size()};
    EXPECT_EQ(answer_char(line, '\t', true), AnswerKey::edited);
    EXPECT_EQ(line.text, t + "bell_two.sdif");
    EXPECT_EQ(line.cursor, line.text.size());
    line = AnswerLine{t + "bell_t", 2};
    EXPECT_EQ(answer_char(line, '\t', true), AnswerKey::ignored);
    EXPECT_EQ(line.text, t + "bell_t");
}

using ConsoleLines = ConsoleTest;

// The console panel's lines: finished lines without colours, the open one last, a carriage return starting a
// line again, at most kKeptLines; and answers given in the window echoed as if typed on the terminal.
TEST_F(ConsoleLines, RecentLinesAreTheLastOnesAsShown) {
    con.print("\x1b[31mLumentrove> \x1b[0mfirst\tline\nRendering: 10 %\rRendering: 90 %\r          \rdone\n");
    con.print("Enter gain shift (dB): ");
    std::deque<std::string> lines = con.recent_lines();
    EXPECT_EQ(lines, (std::deque<std::string>{"Lumentrove> first line", "done", "Enter gain shift (dB):"}));
    con.echo_answer("-6");
    EXPECT_EQ(con.recent_lines().back(), "Enter gain shift (dB): -6");
    EXPECT_EQ(printed(), "\x1b[31mLumentrove> \x1b[0mfirst\tline\nRendering: 10 %\rRendering: 90 %\r          \rdone\n"
                         "Enter gain shift (dB): -6\n");
    for (int i = 0; i < 1000; ++i) con.printf("%d\n", i);
    lines = con.recent_lines();
    EXPECT_EQ(lines.size(), Console::kKeptLines);
    EXPECT_EQ(lines.back(), "999");
    EXPECT_EQ(lines.front(), std::to_string(1000 - Console::kKeptLines));
}

// The window names a waiting dialogue's command by the heading the command printed first, between the prompt
// marker and the next one.
TEST_F(ConsoleLines, CommandNameIsTheHeading) {
    const struct {
        const char* printed;
        const char* command;
    } cases[] = {
        {"\x1b[31mLumentrove> \x1b[0mProcess: Shift:\tGain\t Lumentrove > Enter gain shift (dB):\n", "Process: Shift: Gain"},
        {"\x1b[31mLumentrove> \x1b[0mExport: Save\t Save\nEnter file name: \n", "Export: Save Save"},
        {"\nLumentrove> Quit with unsaved changes? (y/n) ", "Quit with unsaved changes? (y/n)"},
        {"Enter file name: ", ""},  // a question alone names no command
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(command_of(c.printed), c.command) << c.printed;
    con.begin_command();
    con.print("\x1b[31mLumentrove> \x1b[0mProcess: Shift:\tGain\t Lumentrove > Enter gain shift (dB):\n");
    type("1\n");
    con.read_token();
    EXPECT_EQ(con.dialogue_command(), "Process: Shift: Gain");
    EXPECT_EQ(con.dialogue_prompt(), "Enter gain shift (dB):");
    // A heading with the question on a later line: the line that asks is the question.
    con.begin_command();
    con.print("\x1b[31mLumentrove> \x1b[0mExport: Save\t Save\nEnter file name (Enter for bell.sdif): \n      ");
    type("\n");
    con.read_line();
    EXPECT_EQ(con.dialogue_command(), "Export: Save Save");
    EXPECT_EQ(con.dialogue_prompt(), "Enter file name (Enter for bell.sdif):");
    con.begin_command();
    EXPECT_EQ(con.dialogue_command(), "");
}

// "-c" declines a yes/no question as it cancels every other dialogue; an empty line answers a file-name
// question that has a default.
TEST_F(ConsoleLines, CancelDeclinesAndEmptyNames) {
    type("-c\n");
    EXPECT_EQ(con.ask_yes_no("? "), 'n');
    type("\nnext\n");
    EXPECT_EQ(con.get_path(true, true), "");
    EXPECT_EQ(con.get_path(true), "next");
}

TEST(SaveNames, ProposedAndCompleted) {
    const struct {
        const char *opened, *proposed;
    } offers[] = {
        {"bell.pt", "bell.sdif"},
        {"/data/takes/lick5.sdif.txt", "/data/takes/lick5.sdif.sdif"},
        {"dir.v2/take", "dir.v2/take.sdif"},  // a dot in a folder is no extension
        {"africa.trc.sdif", "africa.trc.sdif"},
        {".hidden", ".hidden.sdif"},  // a leading dot is part of the name
        {"", ""},
    };
    for (const auto& c : offers) EXPECT_EQ(proposed_save_name(c.opened), c.proposed) << c.opened;
    const struct {
        const char *typed, *name;
    } names[] = {
        {"take", "take.sdif"}, {"take.sdif", "take.sdif"}, {"take.bin", "take.bin"},
        {"dir.v2/take", "dir.v2/take.sdif"}, {"dir/", "dir/"}, {"", ""},
    };
    for (const auto& c : names) EXPECT_EQ(with_sdif_extension(c.typed), c.name) << c.typed;
}

}  // namespace
