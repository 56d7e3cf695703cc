// The overlay: information line with 0, 1 and 2 picks, method and gain lines, help lines by mode, frame.
#include <iostream>
#include <sstream>

#include "core/console.h"
#include "scene_fixture.h"
#include "view/overlay.h"

namespace {

// Sets the program's globals by hand and checks what the overlay makes of them. The line functions
// are compared as whole strings, while placement is read from a DrawList filled by build_overlay.
// There a block is a run, looked up by its Item, whose first and count index list.labels; a block
// that is not shown has no run. Tests that need data call one_partial before asking for any text,
// since the figures come from the table and its evaluated ranges.
class OverlayTest : public SceneTest {
protected:
    // The ranges are evaluated after the append so that they cover the new points. The middle
    // point has fractional values, which show the rounding and width of each printed field.
    void one_partial() {
        append_partial({bp(0, 100, -10), bp(0.5f, 150.5f, -12.25f), bp(2, 400, -70)});
        evaluate_ranges();
    }
};

TEST_F(OverlayTest, InfoLineWithZeroOneAndTwoPicks) {
    one_partial();
    // Length is 2 - 0 = 2.00, the frequencies span 100 to 400, and a.max is the loudest point, -10
    // dB, not the largest magnitude, 70.
    EXPECT_EQ(info_line(),
              "Partials:     1  Start: 0.00  Length:   2.00  f.max.=   400.00  f.min= 100.00  a.max= -10.000dB");
    EXPECT_EQ(projection_line(), "Projection: perspective   Relative zoom:  1.00    ");
    flat = bps = 1;
    logpos = 1;
    EXPECT_EQ(projection_line(), "Projection: flat-log. frequency   Relative zoom:  1.00   Shift direction: Y     ");
    // Entries 0 and 1 hold the first pick as partial and point, entries 2 and 3 the second, and
    // entry 4 the number of picks. With a count of 1 the second pair is already filled in but must
    // not be printed.
    foundSubscriptions[0] = 0; foundSubscriptions[1] = 1;
    foundSubscriptions[2] = 0; foundSubscriptions[3] = 2;
    foundSubscriptions[4] = 1;
    // A second direction also turns the wording into the plural "directions".
    X = 1;
    EXPECT_EQ(projection_line(), "Projection: flat-log. frequency   Relative zoom:  1.00   Shift directions: XY     "
                                 "@[0][1]:  0.50s  150.50Hz -12.25dB  ");
    // Only the count changes here; the pair 0, 2 stored above now appears as point [0][2].
    foundSubscriptions[4] = 2;
    EXPECT_EQ(projection_line(), "Projection: flat-log. frequency   Relative zoom:  1.00   Shift directions: XY     "
                                 "@[0][1]:  0.50s  150.50Hz -12.25dB   @[0][2]:  2.00s  400.00Hz -70.00dB   ");
    // The table has one partial, so index 5 is out of range; the first pick must still be printed.
    foundSubscriptions[2] = 5;  // a stale register shows nothing rather than reading outside the table
    EXPECT_EQ(projection_line(), "Projection: flat-log. frequency   Relative zoom:  1.00   Shift directions: XY     "
                                 "@[0][1]:  0.50s  150.50Hz -12.25dB   ");
}

TEST_F(OverlayTest, MethodLines) {
    // Methods 2 and -2 share this one positive value, so the sign in the text has to come from the
    // method.
    increment = 1.5f;
    foundSubscriptions[0] = 4;
    struct Case {
        int m;
        const char* text;
    };
    // The last case, 7, has no text of its own and must give an empty string.
    const Case cases[] = {{1, "Warp partial(s)\n"},  {-1, "Harmonize partial(s)\n"}, {2, "Amp: +1.5 dB\n"},
                          {-2, "Amp: -1.5 dB\n"},    {-3, "Env. follow (4)\n"},     {3, "Env. stray  (4)\n"},
                          {7, ""}};
    for (const auto& c : cases) {
        method = c.m;
        EXPECT_EQ(method_text(), c.text) << c.m;
    }
}

TEST_F(OverlayTest, HelpLinesByMode) {
    one_partial();
    EXPECT_EQ(help_line(0), "Viewing controls: <Shift>L_mouse = move; <Ctrl>L_mouse = scale; <Alt>L_mouse = rot.");
    EXPECT_EQ(help_line(1), "Commands:  R_mouse: Menu");
    EXPECT_EQ(help_line(2), "H: help  I: info  S: staff C: coordinates off M: midi off \n");
    EXPECT_EQ(help_line(3), "  \n");
    // The flat view drops the rotation hint from the first line and brings in the selection
    // commands.
    flat = bps = 1;
    selected = 1;
    // The sense is reversed here: coord at 0 reads "coordinates on", whereas midi needs 1 to read
    // "on".
    coord = 0;
    midi = 1;
    ran = 1;
    gPlayDisplay.wheel_selects = true;
    EXPECT_EQ(help_line(0), "Viewing controls: <Shift>L_mouse = move; <Ctrl>L_mouse = scale; ");
    EXPECT_EQ(help_line(1),
              "Commands: L_mouse: (sweep-)select; <Shift>M_mouse: move selected partials; R_mouse: Menu");
    EXPECT_EQ(help_line(2), "H: help  I: info  S: staff C: coordinates on M: midi on "
                            "X,Y: shift direction; <Ctrl>delete: deselect\n");
    EXPECT_EQ(help_line(3), "WR\n");
}

TEST_F(OverlayTest, BlocksPlacedFromTheWindowEdges) {
    one_partial();
    DrawList list;
    build_overlay(list, 600, 400);
    auto info = runs_of(list, Item::info);
    ASSERT_EQ(info.size(), 1u);
    // Heights count up from the bottom edge: the first line sits 6 below the top of 400, the next
    // one 13 lower.
    EXPECT_EQ(list.labels[static_cast<std::size_t>(info[0]->first)].y, 394.0f);
    EXPECT_EQ(list.labels[static_cast<std::size_t>(info[0]->first + 1)].y, 381.0f);
    auto help = runs_of(list, Item::help);
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0]->count, 4);
    EXPECT_EQ(list.labels[static_cast<std::size_t>(help[0]->first + 3)].y, 58.0f);
    EXPECT_EQ(list.labels[static_cast<std::size_t>(help[0]->first)].x, 10.0f);
    EXPECT_TRUE(runs_of(list, Item::midi_frame).empty());
    EXPECT_TRUE(runs_of(list, Item::gain_line).empty());

    // Method and gain lines: the gain line moves down when the method line is shown.
    gShowMethod = 1;
    method = 1;
    gPlayDisplay.live_playing = true;
    // The gain is shown relative to 0.2: 20 * log10(0.4 / 0.2) = 6.02, printed as 6.0.
    live_gain = 0.4f;
    midi = 1;
    // The same list is used again, so each build must drop the earlier contents, or the run counts
    // below would grow.
    build_overlay(list, 600, 400);
    auto gain = runs_of(list, Item::gain_line);
    ASSERT_EQ(gain.size(), 1u);
    const DrawLabel& g = list.labels[static_cast<std::size_t>(gain[0]->first)];
    // 355 is 394 - 3 * 13, the fourth line position from the top.
    EXPECT_EQ(g.y, 355.0f);
    EXPECT_EQ(g.text, " 6.0[dB]\n");
    auto frame = verts_of(list, Item::midi_frame);
    ASSERT_EQ(frame.size(), 4u);
    EXPECT_EQ(frame[2].x, 599.0f);
    EXPECT_EQ(frame[2].y, 400.0f);
    EXPECT_FLOAT_EQ(frame[0].b, 0.7f);

    // The method and live playing settings stay on, yet nothing may be drawn once both information
    // and help are off.
    gShowInfo = gShowHelp = 0;
    midi = 0;
    build_overlay(list, 600, 400);
    EXPECT_TRUE(list.runs.empty());
}

TEST_F(OverlayTest, LiveCursorLabelBesideThePress) {
    one_partial();
    gPlayDisplay.liveSynth = 1;
    // A quarter of the 2 s length gives the 0.500 s in the label.
    tfsquare[0] = 0.25f;
    square[0] = 100;
    square[1] = 80;
    DrawList list;
    build_overlay(list, 450, 450);
    auto t = texts_of(list, Item::live_label);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0], " @  0.500 s");
    const DrawLabel& l = list.labels[static_cast<std::size_t>(runs_of(list, Item::live_label)[0]->first)];
    // The label starts 6 to the right of the press at x = 100 and keeps its height of 80 without
    // flipping it.
    EXPECT_EQ(l.x, 106.0f);
    EXPECT_EQ(l.y, 80.0f);
    // Only the leading character changes, from a blank to an asterisk, so the label keeps its
    // width.
    W = 0;
    build_overlay(list, 450, 450);
    EXPECT_EQ(texts_of(list, Item::live_label)[0], "*@  0.500 s");
}

}  // namespace

// While a dialogue waits, one line below the help block names the command and its question, in the help colour,
// help shown or not; the answer line with its cursor follows, then the console panel with the last lines.
TEST_F(OverlayTest, WaitingDialogueLinesAndConsolePanel) {
    std::istringstream in;
    std::ostringstream out;
    con.bind(in, out);
    one_partial();
    DrawList list;
    build_overlay(list, 600, 400);
    EXPECT_TRUE(runs_of(list, Item::answer_wait).empty());
    EXPECT_TRUE(runs_of(list, Item::console_lines).empty());
    // No command is set yet, so the line is the prompt alone; with a command it becomes "command:
    // prompt".
    view_state.answer_wait = 1;
    view_state.answer_prompt = "Enter gain shift (dB):";
    gShowHelp = 0;
    build_overlay(list, 600, 400);
    auto wait = runs_of(list, Item::answer_wait);
    ASSERT_EQ(wait.size(), 1u);
    const DrawLabel& l = list.labels[static_cast<std::size_t>(wait[0]->first)];
    EXPECT_EQ(l.text, "Enter gain shift (dB):");
    EXPECT_EQ(l.y, 84.0f);  // below the help block and its undo line
    EXPECT_FLOAT_EQ(l.r, 0.54f);
    EXPECT_FLOAT_EQ(l.g, 0.4f);
    EXPECT_FLOAT_EQ(l.b, 0.1f);

    view_state.answer_command = "Process: Shift: Gain";
    // The cursor position counts characters before it: 1 in "-6" gives "-|6".
    view_state.answer_line = AnswerLine{"-6", 1};
    // Far more lines than a window 400 high can show, so the panel has to cut from the oldest end.
    for (int i = 0; i < 300; ++i) con.printf("line %d\n", i);
    // Colour sequences must vanish, a tab with the blank after it must shrink to one space, and
    // the blanks after the newline must not count as a last line.
    con.print("\x1b[31mLumentrove> \x1b[0mProcess: Shift:\tGain\t Lumentrove > Enter gain shift (dB):\n      ");
    build_overlay(list, 600, 400);
    EXPECT_EQ(texts_of(list, Item::answer_wait), std::vector<std::string>{"Process: Shift: Gain: Enter gain shift (dB):"});
    EXPECT_EQ(texts_of(list, Item::answer_line), std::vector<std::string>{"Answer: -|6   (Enter sends, Esc cancels)"});
    auto panel = runs_of(list, Item::console_lines);
    ASSERT_EQ(panel.size(), 1u);
    // As many of the last lines as fit between the answer line and the information block.
    const DrawLabel& last = list.labels[static_cast<std::size_t>(panel[0]->first + panel[0]->count - 1)];
    EXPECT_EQ(last.text, "Lumentrove> Process: Shift: Gain Lumentrove > Enter gain shift (dB):");
    EXPECT_EQ(list.labels[static_cast<std::size_t>(panel[0]->first + panel[0]->count - 2)].text, "line 299");
    EXPECT_GT(list.labels[static_cast<std::size_t>(panel[0]->first)].y, 97.0f);
    EXPECT_LE(last.y, 400.0f - 45);
    EXPECT_EQ(runs_of(list, Item::console_panel).size(), 1u);

    // Without a dialogue the panel shows only when switched on, and then without the dialogue's lines.
    view_state.answer_wait = 0;
    build_overlay(list, 600, 400);
    EXPECT_TRUE(runs_of(list, Item::console_lines).empty());
    view_state.show_console = 1;
    build_overlay(list, 600, 400);
    EXPECT_TRUE(runs_of(list, Item::answer_wait).empty());
    EXPECT_EQ(texts_of(list, Item::console_lines).back(), last.text);
    // The console goes back to the standard streams before the local string streams go out of
    // scope.
    con.bind(std::cin, std::cout);
}
