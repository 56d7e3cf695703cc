// 4 x 4 matrices and the projections of the fixed-function pipeline, in double precision and without GL, so
// that the frame's matrices and the window <-> plot conversions can be computed (and tested) with no window.
#pragma once

#include <array>
#include <span>

// Column-major, as GL stores a matrix: the element of row r and column c is at [c * 4 + r].
using Mat4 = std::array<double, 16>;
using MatRef = std::span<const double, 16>;
// x, y, width, height in window pixels (origin bottom left), as glViewport takes them.
using ViewportRef = std::span<const int, 4>;

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

Mat4 identity_matrix();
// a * b: b acts first, as glMultMatrix(b) does on a current matrix a.
Mat4 multiply(MatRef a, MatRef b);
// The matrices glFrustum, gluLookAt, glTranslate and glRotate multiply onto the current matrix. An invalid
// frustum (a zero extent, a near or far plane not in front of the eye) gives the identity, since GL then leaves
// the matrix unchanged; so does a rotation about an axis of (nearly) zero length.
Mat4 frustum_matrix(double left, double right, double bottom, double top, double near_plane, double far_plane);
Mat4 look_at_matrix(Vec3 eye, Vec3 center, Vec3 up);
Mat4 translate_matrix(double x, double y, double z);
Mat4 rotate_matrix(double degrees, double x, double y, double z);
// The inverse of m; false (and out unchanged) when m is singular.
bool invert(MatRef m, Mat4& out);

// Window coordinates of an object point, as gluProject computes them: x and y in pixels, z the depth in
// [0, 1]. False when the point projects to infinity (w = 0).
bool project(Vec3 obj, MatRef mv, MatRef proj, ViewportRef viewport, Vec3& win);
// The object point at window position (x, y) and depth z, as gluUnProject computes it. False when proj * mv
// is singular, the point lies at infinity or the viewport has no size.
bool unproject(Vec3 win, MatRef mv, MatRef proj, ViewportRef viewport, Vec3& obj);
