// The key table around the view keys: selection, level, arrow and the remaining keys, their preconditions,
// messages and redisplay requests.
#include <gtest/gtest.h>

#include <cmath>

#include "live/live_state.h"
#include "live/play_model.h"
#include "core/play_display.h"
#include "edit_fixture.h"
#include "input/input_state.h"
#include "input/key_table.h"
#include "input/keyboard.h"
#include "view/view_state.h"

namespace {

// These are codes for dispatch_special, a number space separate from the characters dispatch_key
// takes: 100 is the left arrow here but the letter 'd' there.
constexpr int kLeft = 100, kUp = 101, kDown = 103;
constexpr unsigned char kEsc = 27, kDel = 127;

struct Keys : TableTest {
    // Two partials of four breakpoints at 100 and 200 Hz, the second breakpoint of partial 0 selected.
    void SetUp() override {
        // The keys work on globals, so everything they touch is put back before the table is
        // loaded. Tests that loop over cases call SetUp again for the same reason.
        TableTest::SetUp();
        reset_view_state();
        reset_input_state();
        reset_audio_state();
        reset_play_display();
        load({steady(4, 0, 0.25f, 100), steady(4, 0, 0.25f, 200)});
    }
    // The array holds partial and breakpoint of the first pick, the same for the second, then the
    // number of picks: here breakpoint 2 and breakpoint 1, both of partial 0, and a count of 2.
    static void two_picks() {
        int r[5] = {0, 2, 0, 1, 2};
        std::copy(r, r + 5, foundSubscriptions);
        found = directSelect = 1;
    }
};

// Keys whose whole effect is a message and whether they redraw.
TEST_F(Keys, MessagesAndRedisplay) {
    // A Ctrl+letter is passed as its control character, so 'l' & 0x1f gives 12. Where a number is
    // echoed it is the modifier sum: Shift 1, Ctrl 2, Alt 4, hence 5 for Shift+Alt.
    struct Case {
        unsigned char key;
        int mods;
        const char* printed;
        bool redisplay;
    } cases[] = {
        {'o', 0, "o|O\nNot implemented yet...\n", false},
        {'a', 0, "a|A\n", false},
        {'a', kAltMod, "<ctrl>a|A\nSwitch to Editing Mode: choose View > Flat or View > Breakpoints\n", false},
        {'l' & 0x1f, kCtrlMod, "^l\t Not implemented yet...\n", false},
        {'v', kAltMod, "No sweep-selection found: select breakpoints first\n", false},
        {'v', 0, "Verbose shell\n", false},
        {'f', 0, "Amp. treshold = -93.00 dB\n", false},
        {'F', kShiftMod, "Amp. treshold = -87.00 dB\n", false},
        {'f', kAltMod, "Amp. treshold reset\n", false},
        {'r', kShiftMod, "r\n1\n", true},
        {'R', kShiftMod, "R\n1\n", true},
        {'R', kShiftAltMod, "R\n5\nSelect: Remainder\t ", true},
        {'{', 0, "", false},
        {'q', kAltMod, "Pressed key : q \n", false},
    };
    for (const Case& c : cases) {
        // A fresh state per case keeps the rows independent: without it 'F' would start from the
        // -93 dB that 'f' left behind, not from the threshold 'f' itself started from.
        SetUp();
        EXPECT_EQ(dispatch_key(c.key, c.mods, 0, 0), c.redisplay) << c.key << " " << c.mods;
        EXPECT_EQ(console(), c.printed) << c.key << " " << c.mods;
    }
}

TEST_F(Keys, StepSizes) {
    struct Case {
        unsigned char key;
        int mods;
        float step;
    } cases[] = {{'1', 0, 1}, {'2', 0, 2}, {'2', kAltMod, 0.5f}, {'3', 0, 3}, {'3', kAltMod, 0.3333f}};
    // No SetUp is needed between rows, because each key sets the step outright instead of changing
    // the previous one. The last value really is 0.3333: the float comparison is tight enough to
    // reject 1/3.
    for (const Case& c : cases) {
        EXPECT_FALSE(dispatch_key(c.key, c.mods, 0, 0));
        EXPECT_FLOAT_EQ(increment, c.step) << c.key << " " << c.mods;
    }
    gShowMethod = 1;
    EXPECT_TRUE(dispatch_key('0', 0, 0, 0));
    EXPECT_EQ(increment, 0);
    EXPECT_EQ(gShowMethod, 0);
}

TEST_F(Keys, SelectionKeysNeedSelectionMode) {
    set_flags(0, "0100");
    selected = 1;
    // The message is printed even when the command is refused, so only the flags tell whether it
    // ran.
    dispatch_key('l', kAltMod, 0, 0);  // outside selection mode the command does nothing
    EXPECT_EQ(flags(0), "0100");
    EXPECT_EQ(console(), "Select: Left\t ");
    flat = 1;
    // Left fills from the selected breakpoint back to the start, 0100 to 1100, and Right then
    // fills on to the end. The inversion that follows empties partial 0 and selects all of partial
    // 1.
    dispatch_key('l', kAltMod, 0, 0);
    EXPECT_EQ(flags(0), "1100");
    dispatch_key('r', kAltMod, 0, 0);
    EXPECT_EQ(flags(0), "1111");
    dispatch_key('n', kAltMod, 0, 0);
    EXPECT_EQ(flags(1), "1111");
    dispatch_key('L', kShiftAltMod, 0, 0);  // trailer of partial 1: nothing precedes its first selected one
    EXPECT_EQ(console(), "Select: Left\t r\n4\nSelect: Right\t Select: All Inverted\t Select: Trailing Left\t ");
}

TEST_F(Keys, OneMoreOrLessInEditingModeWithASelection) {
    set_flags(0, "0110");
    // The precondition reads the global flag, not the breakpoints' own flags, so 0110 alone is not
    // enough.
    EXPECT_FALSE(dispatch_key(']', 0, 0, 0));  // no selection flag set yet
    selected = 1;
    EXPECT_FALSE(dispatch_key(']', 0, 0, 0));  // not editing
    editing();
    // This key adds a breakpoint at the right end of the run, 0110 to 0111; with Alt, the opposite
    // bracket drops one at the left end, giving 0011.
    EXPECT_TRUE(dispatch_key(']', 0, 0, 0));
    EXPECT_EQ(flags(0), "0111");
    EXPECT_TRUE(dispatch_key('[', kAltMod, 0, 0));
    EXPECT_EQ(flags(0), "0011");
}

TEST_F(Keys, DeleteVariantsOnThePicks) {
    EXPECT_FALSE(dispatch_key(kDel, 0, 0, 0));  // no pick: clears the flags, no redisplay
    EXPECT_EQ(found, 0);
    two_picks();
    EXPECT_TRUE(dispatch_key(kDel, kShiftMod, 0, 0));
    // Shift drops the first pick: the second one, breakpoint 1, moves into its place, the freed
    // slot is zeroed and the count falls to 1.
    EXPECT_EQ((std::vector<int>(foundSubscriptions, foundSubscriptions + 5)), (std::vector<int>{0, 1, 0, 0, 1}));
    two_picks();
    method = 2;
    gShowMethod = 1;
    EXPECT_TRUE(dispatch_key(kDel, kAltMod, 0, 0));
    // Alt drops the second pick instead, so breakpoint 2 stays in the first slot.
    EXPECT_EQ((std::vector<int>(foundSubscriptions, foundSubscriptions + 5)), (std::vector<int>{0, 2, 0, 0, 1}));
    EXPECT_EQ(method, 0);
    EXPECT_EQ(gShowMethod, 0);
    // One pick is left from the Alt case, so this Delete brings the count to 0 and must end direct
    // selection too.
    EXPECT_TRUE(dispatch_key(kDel, 0, 0, 0));
    EXPECT_EQ(foundSubscriptions[4], 0);
    EXPECT_EQ(directSelect, 0);
    // Ctrl+Delete: the full clear in the flat view.
    two_picks();
    flat = 1;
    // The picks lie in partial 0, so flags set on partial 1 show that the clear covers more than
    // the picked partial.
    set_flags(1, "1111");
    peval[1].reffreq = 5;
    sweepSelect = 1;
    EXPECT_TRUE(dispatch_key(kDel, kCtrlMod, 0, 0));
    EXPECT_EQ(flags(1), "0000");
    EXPECT_EQ(foundSubscriptions[4], 0);
    EXPECT_EQ(sweepSelect, 0);
    EXPECT_EQ(peval[1].reffreq, 0);
    EXPECT_EQ(console(), "Deselect\n");
}

// Live playback reads its own published model, so the edit runs while sound plays, and the model that the
// key's dispatch publishes holds the table as it is after the edit.
TEST_F(Keys, KeepEverySecondPartialAlsoWhilePlaying) {
    wgen.playing = 1;
    EXPECT_TRUE(dispatch_key('7', kAltMod, 0, 0));
    wgen.playing = 0;
    EXPECT_EQ(partials, 1);
    EXPECT_NE(printed().find("Kept every second partial; partials now: 1\n"), std::string::npos);
    EXPECT_EQ(PlayModelHold()->partials, 1);
    EXPECT_EQ(numbOfCands, 1);
    // The 200 Hz partial is the one dropped, so the maximum falls to 100 only if the table's
    // extremes are worked out again after the edit.
    EXPECT_FLOAT_EQ(maxfreq, 100);
    EXPECT_EQ(check_table(), std::string());
}

TEST_F(Keys, ParenthesesGlideTheSelectionInEditingMode) {
    set_flags(0, "1111");
    selected = 1;
    EXPECT_FALSE(dispatch_key(')', kShiftMod, 0, 0));
    EXPECT_FLOAT_EQ(parray[0][3].freq, 100);
    editing();
    EXPECT_TRUE(dispatch_key(')', kShiftMod, 0, 0));
    // The last selected breakpoint rises by an octave, 100 to 200 Hz; Shift+Alt with the other
    // parenthesis then lowers it by one semitone, to about 188.77 Hz.
    EXPECT_NEAR(parray[0][3].freq, 200, 1e-3);
    EXPECT_TRUE(dispatch_key('(', kShiftAltMod, 0, 0));
    EXPECT_NEAR(parray[0][3].freq, 200 / std::pow(2.0f, 1 / 12.0f), 1e-2);
    // Three keys were sent but only two modifier echoes appear: the one refused outside editing
    // mode prints nothing.
    EXPECT_EQ(console(), "1\n5\n");
}

TEST_F(Keys, EscapeAsksForAShellAndTheCancelAnswersCancel) {
    // Enter alone must cancel at once, not wait for a word on the next line (which would then start a shell).
    for (const char* answer : {"n\n", "-c\n", "\n", "  \t\n", " -c \n", "\nsh\n"}) {
        type(answer);
        EXPECT_FALSE(dispatch_key(kEsc, 0, 0, 0)) << answer;
        EXPECT_EQ(console(), "\nLaunch UNIX shell? Which? Shell operation cancelled...\n") << answer;
    }
}

TEST_F(Keys, ArrowsEchoModifiersAndCheckTheirMode) {
    struct Case {
        int key, mods;
        const char* printed;
        bool redisplay;
    } cases[] = {
        {kUp, kShiftMod, "1\nShow breakpoints\n", false},
        {kDown, kShiftCtrlMod, "3\nNot implemented yet...\n", false},
        {kDown, kAltMod, "4\nTwo source points must be selected\n", false},
        {kUp, 0, "0\n", true},
        {kLeft, kAltMod, "", true},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_EQ(dispatch_special(c.key, c.mods, 0, 0), c.redisplay) << c.key << " " << c.mods;
        EXPECT_EQ(console(), c.printed) << c.key << " " << c.mods;
    }
    // The reply to Shift+Up depends on the view: with breakpoints hidden it asks for them, with
    // them shown it asks for editing mode.
    bps = 1;
    dispatch_special(kUp, kShiftMod, 0, 0);
    EXPECT_EQ(console(), "1\nEnter Editing Mode\n");
}

TEST_F(Keys, AltDownRefusalsHideTheMethodLine) {
    two_picks();
    // This moves the second pick to partial 1, leaving the count at 2, so the refusal comes from
    // the partials differing and not from a missing pick.
    foundSubscriptions[2] = 1;
    gShowMethod = 1;
    EXPECT_FALSE(dispatch_special(kDown, kAltMod, 0, 0));
    EXPECT_EQ(console(), "4\nBoth source points must belong to the same partial\n");
    EXPECT_EQ(gShowMethod, 0);
    two_picks();
    EXPECT_FALSE(dispatch_special(kDown, kAltMod, 0, 0));
    EXPECT_EQ(console(), "4\nTarget partial(s) must be selected\n");
    // Setting the flag alone gets past the last check; no breakpoint of a target needs its own
    // flag for the method to be chosen.
    selected = 1;
    EXPECT_TRUE(dispatch_special(kDown, kAltMod, 0, 0));
    EXPECT_EQ(method, -3);
    EXPECT_EQ(gShowMethod, 1);
}

TEST_F(Keys, ArrowsMovePicksAndNudge) {
    flat = 1;
    two_picks();
    dispatch_special(kLeft, kShiftMod, 0, 0);  // Shift widens the pair: register 2 moves left
    EXPECT_EQ(foundSubscriptions[3], 0);
    EXPECT_EQ(foundSubscriptions[1], 2);
    // With the count at 1 only the first pick, breakpoint 2, is in force, and it is the one the
    // nudges below change.
    foundSubscriptions[4] = 1;
    dispatch_special(kUp, kShiftAltMod, 0, 0);  // any other modifiers nudge
    EXPECT_NEAR(parray[0][2].freq, 100 * 1.00125f, 1e-4);
    dispatch_special(kDown, 0, 0, 0);
    // Down must divide by the factor Up multiplied by. Multiplying by 0.99875 instead would give
    // about 99.99984, which is outside the tolerance.
    EXPECT_NEAR(parray[0][2].freq, 100, 1e-4);
}

TEST_F(Keys, CtrlArrowsShowTheMethodEvenWhenRefused) {
    // A redisplay is requested although nothing is harmonized, since the method line has to
    // appear. Up selects method 1 and Down method -1.
    EXPECT_TRUE(dispatch_special(kUp, kCtrlMod, 0, 0));
    EXPECT_EQ(method, 1);
    EXPECT_EQ(gShowMethod, 1);
    EXPECT_EQ(console(), "2\n");  // outside editing mode harmonize says nothing
    editing();
    EXPECT_TRUE(dispatch_special(kDown, kCtrlMod, 0, 0));
    EXPECT_EQ(method, -1);
    EXPECT_EQ(console(), "2\nHarmonize: Select both breakpoints from the source partial\n");
}

}  // namespace
