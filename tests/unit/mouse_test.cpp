// Mouse gestures without a window: which drag a press starts, sweeps and picks on release, the middle-button
// drags. The last frame's matrices are fixed so that window pixels map simply onto plot coordinates.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/play_display.h"
#include "edit/direct.h"
#include "edit_fixture.h"
#include "input/key_table.h"
#include "input/motion.h"
#include "input/mouse.h"
#include "input/mouse_pick.h"
#include "view/view_state.h"
#include "view/window_to_plot.h"

namespace {

constexpr int kLeftButton = 0, kMiddleButton = 1, kDown = 0, kUp = 1;

void sentinel_motion(int, int) {}

struct Mouse : TableTest {
    // Partials at 100 and 200 Hz, five breakpoints from 0 to 1 s. A 200 x 200 window with identity matrices and
    // the plot origin at the window's bottom left: with a viewing distance of 1, window (x, y) is plot
    // (x / 100, (200 - y) / 100), so plot (0.5, 0.5) is pixel (50, 150) and one pixel is 0.01.
    void SetUp() override {
        TableTest::SetUp();
        reset_view_state();
        reset_play_display();
        mouse_state = MouseState{};
        load({steady(5, 0, 0.25f, 100), steady(5, 0, 0.25f, 200)});
        gCamera.width = gCamera.height = 200;
        gCamera.distance = 1;
        for (int i = 0; i < 16; ++i) mvmatrix[i] = projmatrix[i] = i % 5 == 0 ? 1 : 0;
        zero[0] = zero[1] = zero[2] = 0;
        set_motion(sentinel_motion);
    }
    static int px(float plot_x) { return static_cast<int>(plot_x * 100); }
    static int py(float plot_y) { return 200 - static_cast<int>(plot_y * 100); }
    static bool press_release(int button, int mods, int x0, int y0, int x1, int y1) {
        dispatch_mouse(button, kDown, mods, x0, y0);
        return dispatch_mouse(button, kUp, mods, x1, y1);
    }
};

TEST_F(Mouse, ConversionsUseTheLastFrame) {
    bps = 1;
    square[0] = 25;
    square[1] = 150;
    square[2] = 75;
    square[3] = 50;
    transformInput();
    const float want[4] = {0.75f, 0.25f, 1.5f, 0.5f};  // x release, x press, y release, y press
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(tfsquare[i], want[i], 1e-6) << i;
    EXPECT_EQ(thewidth, 200);
    testInput(40, 120);
    EXPECT_NEAR(tuplet[0], 0.4f, 1e-6);
    bps = 0;  // outside the breakpoint view nothing changes
    square[2] = 0;
    transformInput();
    EXPECT_NEAR(tfsquare[0], 0.75f, 1e-6);
}

TEST_F(Mouse, SweepSelectsAndAClickPicksInTheBreakpointView) {
    dbp = 1;  // the per-item lines checked here print with debug printing (d) only
    editing();
    // Around the third breakpoint of partial 0 (0.5 s, 100 Hz = plot y 0.5), up to 160 Hz.
    dispatch_mouse(kLeftButton, kDown, 0, px(0.4f), py(0.2f));
    EXPECT_EQ(current_motion(), testInput);
    EXPECT_TRUE(dispatch_mouse(kLeftButton, kUp, 0, px(0.6f), py(0.8f)));
    EXPECT_EQ(flags(0), "00100");
    EXPECT_EQ(flags(1), "00000");
    EXPECT_EQ(selecting, 1);
    EXPECT_EQ(console(), "");
    // A click: a zero-width sweep, then the pick.
    press_release(kLeftButton, 0, px(0.75f), py(0.9f), px(0.75f), py(0.9f));
    EXPECT_EQ(console(), "##FOUND: 1  3\n");
    EXPECT_EQ(foundSubscriptions[4], 1);
    EXPECT_EQ(current_motion(), nullptr);
    // Alt in the flat view deselects.
    press_release(kLeftButton, kAltMod, px(0.3f), py(0.3f), px(0.7f), py(0.7f));
    EXPECT_EQ(flags(0), "00000");
    EXPECT_FALSE(mouse_state.desel);
}

TEST_F(Mouse, CameraModifiersStartNoSweep) {
    struct Case {
        int mods, is_flat;
        bool sweeps;
    } cases[] = {{kShiftMod, 1, false}, {kCtrlMod, 1, false}, {kAltMod, 0, false}, {kAltMod, 1, true},
                 {kShiftAltMod, 0, true}};
    for (const Case& c : cases) {
        SetUp();
        flat = c.is_flat;
        dispatch_mouse(kLeftButton, kDown, c.mods, 10, 10);
        EXPECT_EQ(selecting == 1, c.sweeps) << c.mods << " " << c.is_flat;
        EXPECT_EQ(current_motion() == testInput, c.sweeps) << c.mods << " " << c.is_flat;
    }
}

TEST_F(Mouse, AReleaseWithoutAPressIsIgnored) {
    editing();
    selecting = 1;
    square[0] = px(0.5f);
    square[1] = py(0.5f);
    EXPECT_FALSE(dispatch_mouse(kLeftButton, kUp, 0, px(0.5f), py(0.5f)));
    EXPECT_EQ(foundSubscriptions[4], 0);
    EXPECT_EQ(sweepSelect, 0);
}

TEST_F(Mouse, MiddlePressChoosesTheDrag) {
    editing();
    dispatch_mouse(kMiddleButton, kDown, 0, 50, 50);
    EXPECT_EQ(current_motion(), sentinel_motion);  // no pick: the motion callback stays
    foundSubscriptions[4] = 1;
    dispatch_mouse(kMiddleButton, kDown, 0, 50, 50);
    EXPECT_NE(current_motion(), sentinel_motion);
    dispatch_mouse(kMiddleButton, kUp, 0, 50, 50);
    EXPECT_EQ(current_motion(), nullptr);
    dispatch_mouse(kMiddleButton, kDown, kCtrlMod, 50, 50);
    EXPECT_EQ(console(), "//\n");
    bps = 0;
    dispatch_mouse(kMiddleButton, kDown, 0, 50, 50);
    EXPECT_EQ(current_motion(), nullptr);
}

TEST_F(Mouse, MiddleDragMovesThePickByThePointerMotion) {
    editing();
    X = 1;
    Y = 1;
    foundSubscriptions[0] = 0;
    foundSubscriptions[1] = 2;
    foundSubscriptions[4] = 1;
    dispatch_mouse(kMiddleButton, kDown, 0, px(0.5f), py(0.5f));
    // Ten pixels up is 0.1 of 200 Hz; two pixels right 0.02 of the 1 s end time, slowed by 1.011.
    for (int step = 1; step <= 2; ++step) EXPECT_TRUE(breakpointsTranslate(px(0.5f) + step, py(0.5f) - 5 * step));
    EXPECT_NEAR(parray[0][2].freq, 120, 1e-3);
    EXPECT_NEAR(parray[0][2].time, 0.5f + 0.02f / 1.011f, 1e-5);
    EXPECT_EQ(square[0], px(0.5f) + 2);  // the pointer is the next step's press position
}

}  // namespace
