// The camera: the frame's matrices and plot corners, the drags (pan, zoom limits, angle wrapping) and the
// window-size rule (point sizes).
#include <cmath>

#include "scene_fixture.h"
#include "view/camera.h"
#include "view/scene.h"

namespace {

class CameraTest : public SceneTest {};

// A drag: the first event records, the later ones move.
template <typename F>
void drag(F motion, std::initializer_list<std::pair<int, int>> path) {
    dragging = 0;
    for (auto [x, y] : path) motion(x, y);
    dragging = 0;
}

TEST_F(CameraTest, PanMovesEyeAndOriginByWindowFractions) {
    drag(mouseTranslate, {{100, 100}, {145, 100}, {145, 190}});
    EXPECT_DOUBLE_EQ(gCamera.position.x, 0.1);      // 45 / 450
    EXPECT_DOUBLE_EQ(gCamera.position.y, 0.2);      // 90 / 450, down moves the eye up
    EXPECT_DOUBLE_EQ(mOrigin.x, 0.1);
    EXPECT_DOUBLE_EQ(gCamera.position.z, -15);
    EXPECT_DOUBLE_EQ(gCamera.direction.z, 15);       // the view direction is kept
    // The first event of a new drag only records.
    drag(mouseTranslate, {{0, 0}});
    EXPECT_DOUBLE_EQ(gCamera.position.x, 0.1);
}

TEST_F(CameraTest, ZoomNarrowsTheApertureAndStopsAtTheDefault) {
    drag(mouseScale, {{100, 100}, {110, 110}});  // along the diagonal: no change
    EXPECT_DOUBLE_EQ(gCamera.aperture, 5);
    drag(mouseScale, {{100, 100}, {325, 100}});  // right by half the window: 1 degree narrower
    EXPECT_DOUBLE_EQ(gCamera.aperture, 4);
    EXPECT_FLOAT_EQ(zoom, 1.5f);
    drag(mouseScale, {{100, 100}, {100, 775}});  // down: wider, but never past 5
    EXPECT_DOUBLE_EQ(gCamera.aperture, 5);
    EXPECT_FLOAT_EQ(zoom, 1.0f);
    // A long zoom-in stops at a small positive aperture instead of crossing 0.
    drag(mouseScale, {{0, 0}, {4000, -4000}});
    EXPECT_DOUBLE_EQ(gCamera.aperture, kMinAperture);
    EXPECT_GT(zoom, 3.4f);
    EXPECT_EQ(ptsize, 2);  // 450 x 450: diagonal 1.41 x 3.45 = 4.88
}

TEST_F(CameraTest, ZoomSetsThePointSize) {
    apply_window_size(900, 900);
    drag(mouseScale, {{0, 0}, {1800, 0}});  // 4 degrees narrower: zoom 3
    EXPECT_FLOAT_EQ(zoom, 3.0f);
    EXPECT_EQ(ptsize, 4);
}

TEST_F(CameraTest, RotationWrapsPastAFullTurnOnly) {
    struct Case {
        float start, expected;
    };
    const Case cases[] = {{360, 360}, {-360, -360}, {361, 1}, {-361, -1}};
    for (const auto& c : cases) {
        rot[0] = rot[1] = c.start;
        drag(mouseRot, {{10, 10}, {10, 10}});
        EXPECT_FLOAT_EQ(rot[0], c.expected) << c.start;
        EXPECT_FLOAT_EQ(rot[1], c.expected) << c.start;
    }
    rot[0] = rot[1] = 0;
    drag(mouseRot, {{10, 10}, {60, 110}});  // 0.36 degree per pixel
    EXPECT_FLOAT_EQ(rot[0], -36);
    EXPECT_FLOAT_EQ(rot[1], 18);
    flat = 1;
    drag(mouseRot, {{10, 10}, {60, 110}});
    EXPECT_FLOAT_EQ(rot[1], 18);  // the flat view does not turn
}

TEST_F(CameraTest, WindowSizeSetsCameraAndPointSize) {
    struct Case {
        float zoom_factor;
        int expected;
    };
    for (const auto& c : {Case{1, 1}, Case{2, 3}, Case{3, 4}}) {
        zoom = c.zoom_factor;
        apply_window_size(900, 900);
        EXPECT_EQ(ptsize, c.expected) << c.zoom_factor;
    }
    EXPECT_EQ(gCamera.width, 900);
    EXPECT_EQ(theheight, 900);
}

TEST_F(CameraTest, ResetKeepsTheWindowSize) {
    apply_window_size(640, 480);
    gCamera.aperture = 2;
    gCamera.position.x = 3;
    mOrigin.x = 3;
    reset_camera();
    EXPECT_DOUBLE_EQ(gCamera.aperture, 5);
    EXPECT_DOUBLE_EQ(gCamera.position.x, 0);
    EXPECT_DOUBLE_EQ(gCamera.position.z, -15);
    EXPECT_DOUBLE_EQ(gCamera.distance, 15);
    EXPECT_DOUBLE_EQ(mOrigin.x, 0);
    EXPECT_EQ(gCamera.width, 640);
}

// The frame shows 2 * 15 * tan(aperture / 2) plot units across each window side, the plot centred unless the
// eye has moved; a pan moves the picture the way the eye moved.
TEST_F(CameraTest, FrameCornersFromWindowSizeApertureAndPan) {
    struct Case {
        const char* name;
        int w, h;
        double aperture, pan_x, pan_y;
    };
    const Case cases[] = {
        {"default", 450, 450, 5, 0, 0},
        {"wide window", 800, 450, 5, 0, 0},
        {"zoomed in", 450, 450, 2.5, 0, 0},
        {"panned right and down", 640, 480, 4, 0.1, 0.05},
    };
    for (const Case& c : cases) {
        reset_all_state();
        apply_window_size(c.w, c.h);
        gCamera.aperture = c.aperture;
        gCamera.position.x += c.pan_x;
        gCamera.position.y += c.pan_y;
        compute_frame();
        const double seen = 2 * 15 * std::tan(c.aperture * 0.5 * 0.0174532925);
        const double ux = c.w / seen, uy = c.h / seen;  // pixels per plot unit
        EXPECT_NEAR(zero[0], c.w / 2.0 + (c.pan_x - 0.5) * ux, 1e-9) << c.name;
        EXPECT_NEAR(zero[1], c.h / 2.0 - (c.pan_y + 0.5) * uy, 1e-9) << c.name;
        EXPECT_NEAR(one[0], c.w / 2.0 + (c.pan_x + 0.5) * ux, 1e-9) << c.name;
        EXPECT_NEAR(one[1], c.h / 2.0 - (c.pan_y - 0.5) * uy, 1e-9) << c.name;
        // The data plane lies 15 from the eye, between the near plane at 1 and the far plane at 20.
        const double depth = ((21.0 / 19 - 40.0 / (19 * 15)) + 1) / 2;
        EXPECT_NEAR(zero[2], depth, 1e-12) << c.name;
        EXPECT_NEAR(one[2], depth, 1e-12) << c.name;
    }
}

TEST_F(CameraTest, FrameTiltsAndTurnsAboutThePlotCentre) {
    rot[0] = 30;
    rot[1] = -40;
    compute_frame();
    Vec3 centre, corner;
    const int viewport[4] = {0, 0, 450, 450};
    ASSERT_TRUE(project({0.5, 0.5, 0}, mvmatrix, projmatrix, viewport, centre));
    EXPECT_NEAR(centre.x, 225, 1e-9);
    EXPECT_NEAR(centre.y, 225, 1e-9);
    ASSERT_TRUE(project({1, 1, 0}, mvmatrix, projmatrix, viewport, corner));
    EXPECT_NEAR(corner.x, one[0], 1e-9);
    // Turned, the corner no longer lies where the unturned frame puts it.
    const double unturned = 225 + 0.5 * 450 / (2 * 15 * std::tan(2.5 * 0.0174532925));
    EXPECT_GT(std::fabs(one[0] - unturned), 10);
    // The matrices stored are the frame's own.
    const Mat4 mv = frame_modelview(gCamera), proj = frame_projection(gCamera);
    EXPECT_TRUE(std::equal(mv.begin(), mv.end(), mvmatrix));
    EXPECT_TRUE(std::equal(proj.begin(), proj.end(), projmatrix));
}

}  // namespace
