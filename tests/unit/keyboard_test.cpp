// The key tables and their dispatch: exact modifier matches, the upper-case fallback, the view keys' rules.
#include "input/input_state.h"
#include "input/key_table.h"
#include "input/keyboard.h"
#include "test_support.h"
#include "view/view_state.h"

namespace {

class Keyboard : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        reset_view_state();
        reset_input_state();
    }
};

bool mark_alt(const KeyEvent&) { return true; }
bool mark_any(const KeyEvent&) { return false; }

TEST_F(Keyboard, ExactModifiersBeforeAnyAndUpperCaseFallsBack) {
    constexpr KeyBinding table[] = {{'q', kAnyMods, mark_any}, {'q', kAltMod, mark_alt}};
    std::span<const KeyBinding> tables[] = {table};
    struct Case {
        int key, mods;
        KeyCommand expected;
    } cases[] = {
        {'q', kAltMod, mark_alt},       // exact match even though the any-binding comes first
        {'q', kShiftAltMod, mark_any},  // Shift+Alt is not Alt
        {'Q', kAltMod, mark_alt},       // no binding of its own: the lower case
        {'w', 0, nullptr},
    };
    for (const Case& c : cases) {
        const KeyBinding* b = find_key_binding(tables, c.key, c.mods);
        EXPECT_EQ(b ? b->run : nullptr, c.expected) << c.key << " " << c.mods;
    }
}

TEST_F(Keyboard, UnboundKeyIsReportedAndRecorded) {
    EXPECT_FALSE(dispatch_key('k', kCtrlMod, 0, 0));
    EXPECT_EQ(printed(), "Pressed key : k \n");
    EXPECT_EQ(gLastKey, 'k');
    EXPECT_EQ(input_state.modifiers, kCtrlMod);
    EXPECT_FALSE(dispatch_special(112, kShiftMod, 0, 0));  // a modifier key reported as a special key
    EXPECT_EQ(printed(), "");
    EXPECT_EQ(gLastKey, 112);
}

TEST_F(Keyboard, ViewToggles) {
    EXPECT_TRUE(dispatch_key('c', 0, 0, 0));
    EXPECT_EQ(coord, 0);
    EXPECT_TRUE(dispatch_key('H', kShiftMod, 0, 0));  // both cases
    EXPECT_EQ(gShowHelp, 0);
    EXPECT_FALSE(dispatch_key('S', kShiftMod, 0, 0));  // clefs only on the logarithmic axis
    EXPECT_EQ(gShowClef, 0);
    logpos = 1;
    EXPECT_TRUE(dispatch_key('S', kShiftMod, 0, 0));
    EXPECT_EQ(gShowClef, 1);
    EXPECT_EQ(printed(), "");
}

TEST_F(Keyboard, ShiftDirectionsNeverBothOff) {
    Y = 0;
    X = 1;
    EXPECT_FALSE(dispatch_key('x', 0, 0, 0));
    EXPECT_EQ(X, 1);
    EXPECT_TRUE(dispatch_key('y', 0, 0, 0));
    EXPECT_EQ(Y, 1);
    EXPECT_TRUE(dispatch_key('x', 0, 0, 0));
    EXPECT_EQ(X, 0);
    EXPECT_FALSE(dispatch_key('y', 0, 0, 0));
    EXPECT_EQ(Y, 1);
}

TEST_F(Keyboard, PointSizeOnlyInEditingModeWithinOneToFour) {
    ptsize = 1;
    EXPECT_FALSE(dispatch_key('>', 0, 0, 0));
    EXPECT_EQ(ptsize, 1);
    flat = 1;
    bps = 1;
    dispatch_key('<', 0, 0, 0);
    EXPECT_EQ(ptsize, 1);
    for (int i = 0; i < 5; ++i) dispatch_key('>', 0, 0, 0);
    EXPECT_EQ(ptsize, 4);
}

}  // namespace
