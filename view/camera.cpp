// The camera: the frame's matrices from its state, the drags that change it, and the window-size rule they
// share with reshape.
#include "view/camera.h"

#include <algorithm>
#include <cmath>

#include "core/console.h"
#include "core/settings.h"
#include "view/scene.h"
#include "view/view_state.h"

namespace {

// Each drag keeps its own previous pointer position (and the pan its last deltas), as its statics would.
struct TranslateState {
    int prev_x = 0, prev_y = 0;
    int dx = 0, dy = 0;
    double fx = 0, fy = 0;
} translate_state;

struct PrevPos {
    int prev_x = 0, prev_y = 0;
} rot_state, scale_state;

}  // namespace

bool mouseTranslate(int x, int y) {
    TranslateState& s = translate_state;
    s.dx = x - s.prev_x;
    s.dy = y - s.prev_y;
    if (dragging) {
        // A fraction of the window per pixel: the pan speed does not depend on the window size. The look-at
        // target moves with the eye, so the view direction is kept.
        s.fx = static_cast<double>(s.dx) / thewidth;
        s.fy = -static_cast<double>(s.dy) / theheight;
        mOrigin.x += s.fx;
        mOrigin.y -= s.fy;
        gCamera.position.x += s.fx;
        gCamera.position.y -= s.fy;
        if (dwbg) {
            con.print("\n");
            con.printf("X: %d\t Y: %d\t fX: %f\t fY: %f\n", x, y, s.fx, s.fy);
            con.printf("dx = %d\tdy = %d\tfx = %f\tfy = %f\n", s.dx, s.dy, s.fx, s.fy);
            con.printf("0.X: %f\t 0.Y: %f\t 1.X: %f\t 1.Y: %f\n", zero[0], zero[1], one[0], one[1]);
        }
    }
    s.prev_x = x;
    s.prev_y = y;
    dragging = 1;
    return true;
}

bool mouseRot(int x, int y) {
    if (flat) {
        if (dwbg) con.line("Flat");
        return false;
    }
    PrevPos& s = rot_state;
    if (dragging) {
        rot[0] -= static_cast<float>((y - s.prev_y) * 180.0 / 500.0);
        rot[1] += static_cast<float>((x - s.prev_x) * 180.0 / 500.0);
        for (int i = 0; i < 2; ++i) {
            if (rot[i] > 360) rot[i] -= 360;
            if (rot[i] < -360) rot[i] += 360;
        }
    }
    s.prev_x = x;
    s.prev_y = y;
    dragging = 1;
    return true;
}

bool mouseScale(int x, int y) {
    PrevPos& s = scale_state;
    bool changed = dragging != 0;
    if (dragging) {
        // Right or up narrows the field of view (zooms in), left or down widens it, down to the default.
        if (gCamera.aperture <= kDefaultAperture)
            gCamera.aperture -= 2.0 * ((x - s.prev_x) - (y - s.prev_y)) / thewidth;
        if (gCamera.aperture > kDefaultAperture) gCamera.aperture = kDefaultAperture;
        if (gCamera.aperture < kMinAperture) gCamera.aperture = kMinAperture;
        zoom = static_cast<float>((kDefaultAperture - gCamera.aperture) * 0.5 + 1);
        ptsize = point_size_for(thewidth, theheight, zoom);
    }
    s.prev_x = x;
    s.prev_y = y;
    dragging = 1;
    return changed;
}

void apply_window_size(int w, int h) {
    ptsize = point_size_for(w, h, zoom);
    gCamera.width = w;
    gCamera.height = h;
    thewidth = w;
    theheight = h;
}

// ---- The frame's matrices -------------------------------------------------------------------------------

Mat4 frame_projection(const Camera& cam) {
    double far_plane = gShapeSize * 0.5 - cam.position.z;
    double near_plane = std::min(-cam.position.z - gShapeSize * 0.5, 1.0);
    double t = std::tan(cam.aperture * 0.5 * 0.0174532925) * near_plane;
    return frustum_matrix(-t, t, -t, t, near_plane, far_plane);
}

Mat4 frame_modelview(const Camera& cam) {
    // The eye sits half a plot left and up of its position, so that the plot's centre lies ahead of it.
    const Vec3 eye{cam.position.x - 0.5, cam.position.y + 0.5, cam.position.z};
    const Vec3 centre{eye.x + cam.direction.x, eye.y + cam.direction.y, eye.z + cam.direction.z};
    Mat4 m = look_at_matrix(eye, centre, cam.up);
    // The tilt and turn pivot about the centre of the plot.
    m = multiply(m, translate_matrix(-0.5, 0.5, 0));
    m = multiply(m, rotate_matrix(rot[0], 1, 0, 0));
    m = multiply(m, rotate_matrix(rot[1], 0, 1, 0));
    m = multiply(m, translate_matrix(0.5, -0.5, 0));
    return multiply(m, rotate_matrix(gWorldRotation[0], gWorldRotation[1], gWorldRotation[2], gWorldRotation[3]));
}

std::array<int, 4> frame_viewport(const Camera& cam) { return {0, 0, cam.width, cam.height}; }

void compute_frame() {
    const Mat4 proj = frame_projection(gCamera), mv = frame_modelview(gCamera);
    std::copy(proj.begin(), proj.end(), projmatrix);
    std::copy(mv.begin(), mv.end(), mvmatrix);
    const std::array<int, 4> viewport = frame_viewport(gCamera);
    Vec3 win;
    if (project({trans[0], -trans[1], 0}, mv, proj, viewport, win)) zero[0] = win.x, zero[1] = win.y, zero[2] = win.z;
    if (project({trans[0] + 1.0, 1.0 - trans[1], 0}, mv, proj, viewport, win))
        one[0] = win.x, one[1] = win.y, one[2] = win.z;
}
