// Matrices and projections without GL: what glFrustum, gluLookAt, glTranslate and glRotate multiply on, and
// gluProject and gluUnProject, against their definitions and against GLU itself.
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "view/matrix.h"

namespace {

// m applied to the point p (w = 1), divided by the resulting w.
Vec3 moved(const Mat4& m, Vec3 p) {
    double v[4];
    for (int r = 0; r < 4; ++r) v[r] = m[r] * p.x + m[4 + r] * p.y + m[8 + r] * p.z + m[12 + r];
    return {v[0] / v[3], v[1] / v[3], v[2] / v[3]};
}

void expect_point(Vec3 got, Vec3 want, const char* what, double tol = 1e-12) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

void expect_matrix(const Mat4& got, const Mat4& want, double tol, const char* what) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " [" << i << "]";
}

// A frame like the program's: default camera with a tilt and a turn, and a frustum of 5 degrees.
Mat4 sample_modelview() {
    Mat4 m = look_at_matrix({-0.4, 0.6, -15}, {-0.4, 0.6, 0}, {0, 1, 0});
    m = multiply(m, translate_matrix(-0.5, 0.5, 0));
    m = multiply(m, rotate_matrix(20, 1, 0, 0));
    m = multiply(m, rotate_matrix(-35, 0, 1, 0));
    m = multiply(m, translate_matrix(0.5, -0.5, 0));
    return multiply(m, rotate_matrix(180, 0, -1, 0));
}
Mat4 sample_projection() {
    double t = std::tan(2.5 * 0.0174532925);
    return frustum_matrix(-t, t, -t, t, 1, 20);
}

TEST(MatrixTest, FrustumMapsItsCornersToTheUnitCube) {
    struct Case {
        double l, r, b, t, n, f;
    };
    for (const Case& c : {Case{-1, 1, -1, 1, 1, 20}, Case{-2, 0.5, -0.25, 1, 0.5, 9}}) {
        Mat4 m = frustum_matrix(c.l, c.r, c.b, c.t, c.n, c.f);
        expect_point(moved(m, {c.l, c.b, -c.n}), {-1, -1, -1}, "near corner");
        expect_point(moved(m, {c.r, c.t, -c.n}), {1, 1, -1}, "near corner");
        const double k = c.f / c.n;  // the far plane sees the near plane's window scaled by f / n
        expect_point(moved(m, {c.l * k, c.t * k, -c.f}), {-1, 1, 1}, "far corner", 1e-11);
        expect_point(moved(m, {c.r * k, c.b * k, -c.f}), {1, -1, 1}, "far corner", 1e-11);
    }
    // GL refuses these and leaves the matrix as it was.
    for (const Case& c : {Case{-1, 1, -1, 1, 0, 20}, Case{-1, 1, -1, 1, 1, -2}, Case{1, 1, -1, 1, 1, 20},
                          Case{-1, 1, 2, 2, 1, 20}, Case{-1, 1, -1, 1, 3, 3}})
        expect_matrix(frustum_matrix(c.l, c.r, c.b, c.t, c.n, c.f), identity_matrix(), 0, "refused frustum");
}

TEST(MatrixTest, LookAtPutsTheEyeAtTheOriginLookingDownMinusZ) {
    const Vec3 eye{1, 2, 3};
    // Looking along +z with y up: world -x is to the right.
    Mat4 m = look_at_matrix(eye, {1, 2, 10}, {0, 3, 0});
    expect_point(moved(m, eye), {0, 0, 0}, "eye");
    expect_point(moved(m, {1, 2, 10}), {0, 0, -7}, "centre");
    expect_point(moved(m, {1, 3, 3}), {0, 1, 0}, "up");
    expect_point(moved(m, {0, 2, 3}), {1, 0, 0}, "right");
    // An up vector that leans towards the view direction is made perpendicular to it.
    m = look_at_matrix({0, 0, 0}, {0, 0, -5}, {0, 1, -1});
    expect_point(moved(m, {0, 1, 0}), {0, 1, 0}, "leaning up");
}

TEST(MatrixTest, RotationsTranslationsAndTheirOrder) {
    struct Case {
        const char* name;
        double deg, ax, ay, az;
        Vec3 from, to;
    };
    const Case cases[] = {
        {"quarter turn about z", 90, 0, 0, 1, {1, 2, 3}, {-2, 1, 3}},
        {"quarter turn about y", 90, 0, 1, 0, {1, 2, 3}, {3, 2, -1}},
        {"axis length does not matter", 90, 0, 0, 5, {1, 2, 3}, {-2, 1, 3}},
        {"negative angle", -90, 1, 0, 0, {1, 2, 3}, {1, 3, -2}},
        {"the world rotation flips x and z", 180, 0, -1, 0, {1, 2, 3}, {-1, 2, -3}},
        {"a third of a turn about the diagonal", 120, 1, 1, 1, {1, 2, 3}, {3, 1, 2}},
        {"no angle", 0, 1, 2, 3, {1, 2, 3}, {1, 2, 3}},
        {"an axis of no length", 90, 0, 0, 0, {1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) expect_point(moved(rotate_matrix(c.deg, c.ax, c.ay, c.az), c.from), c.to, c.name);
    expect_point(moved(translate_matrix(1, -2, 0.5), {1, 1, 1}), {2, -1, 1.5}, "translate");
    // The right-hand matrix acts first, as with glMultMatrix.
    Mat4 m = multiply(translate_matrix(1, 0, 0), rotate_matrix(90, 0, 0, 1));
    expect_point(moved(m, {1, 0, 0}), {1, 1, 0}, "rotate, then translate");
}

TEST(MatrixTest, InverseUndoesAndSingularMatricesAreRefused) {
    const Mat4 m = multiply(sample_projection(), sample_modelview());
    Mat4 inv;
    ASSERT_TRUE(invert(m, inv));
    expect_matrix(multiply(inv, m), identity_matrix(), 1e-12, "inv * m");
    expect_matrix(multiply(m, inv), identity_matrix(), 1e-12, "m * inv");

    Mat4 flat = identity_matrix();
    flat[10] = 0;  // z collapses
    const Mat4 untouched = translate_matrix(7, 7, 7);
    for (const Mat4& singular : {Mat4{}, flat}) {
        Mat4 out = untouched;
        EXPECT_FALSE(invert(singular, out));
        EXPECT_EQ(out, untouched);
    }
    Mat4 nan_matrix = identity_matrix();
    nan_matrix[5] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(invert(nan_matrix, inv));
}

// The program's conversions must agree with what GLU computes from the same matrices.
TEST(MatrixTest, ProjectAndUnprojectAgreeWithGlu) {
    const Mat4 mvs[] = {sample_modelview(), look_at_matrix({-0.5, 0.5, -15}, {-0.5, 0.5, 0}, {0, 1, 0})};
    const Mat4 proj = sample_projection();
    const int viewports[][4] = {{0, 0, 450, 450}, {10, 20, 800, 300}};
    const Vec3 points[] = {{0, 0, 0}, {1, 1, 0}, {0.3, 0.8, -0.2}, {-2, 5, 1}};
    for (const Mat4& mv : mvs)
        for (const auto& vp : viewports)
            for (const Vec3& p : points) {
                Vec3 win;
                ASSERT_TRUE(project(p, mv, proj, vp, win));
                double gx, gy, gz;
                ASSERT_EQ(gluProject(p.x, p.y, p.z, mv.data(), proj.data(), vp, &gx, &gy, &gz), GL_TRUE);
                expect_point(win, {gx, gy, gz}, "project", 1e-9 * std::max(1.0, std::fabs(gx) + std::fabs(gy)));
                // Back from the window, at that depth and at the near plane.
                for (double depth : {win.z, 0.0}) {
                    Vec3 obj;
                    ASSERT_TRUE(unproject({win.x, win.y, depth}, mv, proj, vp, obj));
                    double ox, oy, oz;
                    ASSERT_EQ(gluUnProject(win.x, win.y, depth, mv.data(), proj.data(), vp, &ox, &oy, &oz), GL_TRUE);
                    expect_point(obj, {ox, oy, oz}, "unproject", 1e-9 * std::max(1.0, std::fabs(oz)));
                }
                Vec3 back;
                ASSERT_TRUE(unproject(win, mv, proj, vp, back));
                expect_point(back, p, "round trip", 1e-9);
            }
}

TEST(MatrixTest, ProjectionsWithoutAnAnswer) {
    const Mat4 mv = sample_modelview(), proj = sample_projection();
    const int none[4] = {0, 0, 0, 0};
    const int vp[4] = {0, 0, 450, 450};
    Vec3 out{9, 9, 9};
    EXPECT_FALSE(unproject({10, 10, 0}, mv, proj, none, out));  // a window of no size
    EXPECT_FALSE(unproject({10, 10, 0}, Mat4{}, proj, vp, out));  // no frame yet: all zeros
    expect_point(out, {9, 9, 9}, "unchanged");
    // A point in the plane of the eye projects to infinity.
    EXPECT_FALSE(project({-0.5 + 1, 0.5, -15}, look_at_matrix({-0.5, 0.5, -15}, {-0.5, 0.5, 0}, {0, 1, 0}), proj,
                         vp, out));
}

}  // namespace
