// Window positions to plot coordinates with the matrices of a frame computed without a window: the sweep
// rectangle, the cursor mark and the zone of zone playback.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>

#include "core/console.h"
#include "scene_fixture.h"
#include "view/camera.h"
#include "view/window_to_plot.h"

namespace {

class WindowToPlotTest : public SceneTest {
protected:
    std::ostringstream out;
    std::istringstream in;

    void SetUp() override {
        SceneTest::SetUp();
        con.bind(in, out);
        sndstart = 1;
        sndlen = 3;
        maxfreq = 1000;
    }
    void TearDown() override {
        con.bind(std::cin, std::cout);
        SceneTest::TearDown();
    }
    std::string printed() {
        std::string s = out.str();
        out.str("");
        return s;
    }
    // The frame of a camera seen through a w x h window, as maindisplay computes it.
    void frame(int w, int h, double aperture = 5, double pan_x = 0, double pan_y = 0) {
        apply_window_size(w, h);
        gCamera.aperture = aperture;
        gCamera.position.x += pan_x;
        gCamera.position.y += pan_y;
        compute_frame();
    }
    // In an unturned frame the plot is an upright rectangle from zero to one: the plot coordinates of window
    // pixel (x, y), y counted from the top.
    double plot_x_at(int x) const { return (x - zero[0]) / (one[0] - zero[0]); }
    double plot_y_at(int y) const { return (gCamera.height - y - zero[1]) / (one[1] - zero[1]); }
    // The window pixel nearest plot point (x, y), y counted from the top.
    int pixel_x(double x) const { return static_cast<int>(std::lround(zero[0] + x * (one[0] - zero[0]))); }
    int pixel_y(double y) const {
        return static_cast<int>(std::lround(gCamera.height - (zero[1] + y * (one[1] - zero[1]))));
    }
};

TEST_F(WindowToPlotTest, SweepRectangleAndCursorFromPressAndRelease) {
    struct Case {
        const char* name;
        int w, h;
        double aperture, pan_x, pan_y;
        double press[2], release[2];  // plot points
    };
    const Case cases[] = {
        {"inside", 450, 450, 5, 0, 0, {0.2, 0.9}, {0.7, 0.1}},
        {"beyond the plot's corners", 450, 450, 5, 0, 0, {-0.1, 1.15}, {1.1, -0.05}},
        {"wide window", 800, 450, 5, 0, 0, {0.6, 0.3}, {0.25, 0.8}},
        {"zoomed and panned", 640, 480, 3, 0.1, -0.05, {0.4, 0.45}, {0.55, 0.6}},
    };
    for (const Case& c : cases) {
        reset_all_state();
        bps = 1;
        frame(c.w, c.h, c.aperture, c.pan_x, c.pan_y);
        square[0] = pixel_x(c.press[0]);
        square[1] = pixel_y(c.press[1]);
        square[2] = pixel_x(c.release[0]);
        square[3] = pixel_y(c.release[1]);
        thewidth = theheight = 1;
        transformInput();
        EXPECT_NEAR(tfsquare[0], plot_x_at(square[2]), 1e-6) << c.name;
        EXPECT_NEAR(tfsquare[1], plot_x_at(square[0]), 1e-6) << c.name;
        EXPECT_NEAR(tfsquare[2], plot_y_at(square[3]), 1e-6) << c.name;
        EXPECT_NEAR(tfsquare[3], plot_y_at(square[1]), 1e-6) << c.name;
        // Whole pixels: within half a pixel of the plot points aimed at.
        EXPECT_NEAR(tfsquare[1], c.press[0], 0.5 / (one[0] - zero[0])) << c.name;
        EXPECT_NEAR(tfsquare[2], c.release[1], 0.5 / (one[1] - zero[1])) << c.name;
        // The cursor mark sits on the release point.
        EXPECT_FLOAT_EQ(tuplet[0], tfsquare[0]) << c.name;
        EXPECT_FLOAT_EQ(tuplet[1], tfsquare[2]) << c.name;
        EXPECT_EQ(tuplet[2], 0.0f) << c.name;
        EXPECT_EQ(thewidth, c.w) << c.name;
        EXPECT_EQ(theheight, c.h) << c.name;
    }
    // The window's centre is the plot's centre.
    reset_all_state();
    bps = 1;
    frame(450, 450);
    square[0] = square[1] = square[2] = square[3] = 225;
    transformInput();
    for (float v : tfsquare) EXPECT_NEAR(v, 0.5f, 1e-6);
}

TEST_F(WindowToPlotTest, SweepKeepsThePreviousRectangleWithoutBreakpointsOrAFrame) {
    const float before[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    auto keeps = [&](const char* name) {
        std::copy(before, before + 4, tfsquare);
        square[0] = square[1] = 100;
        square[2] = square[3] = 300;
        transformInput();
        EXPECT_TRUE(std::equal(before, before + 4, tfsquare)) << name;
    };
    frame(450, 450);
    bps = 0;
    keeps("bps off");
    reset_all_state();
    bps = 1;  // no frame drawn yet: the matrices are all zero
    keeps("no frame");
}

TEST_F(WindowToPlotTest, CursorFollowsThePointerScaledByScal) {
    bps = 1;
    frame(640, 480, 4, 0.05, 0.1);
    testInput(pixel_x(0.3), pixel_y(0.8));  // near the top of the plot
    EXPECT_NEAR(tuplet[0], plot_x_at(pixel_x(0.3)), 1e-6);
    EXPECT_NEAR(tuplet[1], plot_y_at(pixel_y(0.8)), 1e-6);
    EXPECT_NEAR(tuplet[1], 0.8, 0.01);
    scal[0] = 2;
    scal[1] = 0.5f;
    testInput(pixel_x(0.3), pixel_y(0.8));
    EXPECT_NEAR(tuplet[0], plot_x_at(pixel_x(0.3)) / 2, 1e-6);
    EXPECT_NEAR(tuplet[1], plot_y_at(pixel_y(0.8)) * 2, 1e-6);
    bps = 0;
    tuplet[0] = 7;
    testInput(1, 1);
    EXPECT_EQ(tuplet[0], 7.0f);
}

TEST_F(WindowToPlotTest, ZoneTimesOrderedClippedAndReported) {
    struct Case {
        const char* name;
        double from, to;  // plot x of the two positions, in the order given
        bool no_zone;
    };
    const Case cases[] = {
        {"inside", 0.25, 0.75, false},
        {"given right to left", 0.75, 0.25, false},
        {"past the end", 0.5, 1.3, false},
        {"right of the range", 1.1, 1.3, true},
        {"left of the range", -0.4, -0.2, true},
    };
    for (const Case& c : cases) {
        frame(450, 450);
        int x0 = pixel_x(c.from), x1 = pixel_x(c.to);
        const int lo = std::min(x0, x1), hi = std::max(x0, x1);
        std::optional<ZoneTimes> zone = x2time(x0, x1);
        ASSERT_TRUE(zone) << c.name;
        EXPECT_EQ(x0, lo) << c.name;
        EXPECT_EQ(x1, hi) << c.name;
        EXPECT_EQ(square[0], lo) << c.name;
        EXPECT_NEAR(ztfsquare[0], plot_x_at(lo), 1e-6) << c.name;
        EXPECT_NEAR(ztfsquare[1], plot_x_at(hi), 1e-6) << c.name;
        EXPECT_EQ(ztfsquare[2], -0.025f) << c.name;
        EXPECT_EQ(ztfsquare[3], -0.025f) << c.name;
        // Range 1 .. 3 s: the times lie 2 s per plot unit from 1 s; the end stops at 3 s.
        const float t0 = 1 + 2 * ztfsquare[0], t1 = 1 + 2 * ztfsquare[1];
        EXPECT_FLOAT_EQ(zone->start, t0) << c.name;
        EXPECT_FLOAT_EQ(zone->end, std::min(t1, 3.0f)) << c.name;
        std::string expected = format("->start_time: %fs\tend_time: %fs\n", t0, t1);
        if (c.no_zone) expected += "No zone selected\n";
        EXPECT_EQ(printed(), expected) << c.name;
    }
    dwbg = 1;
    int x0 = 10, x1 = 20;
    x2time(x0, x1);
    EXPECT_NE(printed().find("live_gain = 0.200000\n"), std::string::npos);
    // Before any frame there are no matrices to convert with: nothing changes.
    reset_view_state();
    ztfsquare[0] = 0.5f;
    EXPECT_FALSE(x2time(x0, x1));
    EXPECT_EQ(ztfsquare[0], 0.5f);
}

}  // namespace
