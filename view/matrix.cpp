// 4 x 4 matrices, the frustum, look-at, translation and rotation of the fixed-function pipeline, and projection
// between object and window coordinates, all in double precision.
#include "view/matrix.h"

#include <cmath>
#include <numbers>

namespace {

// Element of row r, column c.
constexpr int at(int r, int c) { return c * 4 + r; }

// Right-handed: x cross y gives z. Parallel vectors give zero, which normalized leaves as it is.
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// A vector of length zero stays as it is, as in GLU.
Vec3 normalized(Vec3 v) {
    double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len == 0) return v;
    return {v.x / len, v.y / len, v.z / len};
}

// m * (x, y, z, w).
std::array<double, 4> transform(MatRef m, const std::array<double, 4>& v) {
    // The result is built apart from v, since each row reads all four input components.
    std::array<double, 4> out{};
    for (int r = 0; r < 4; ++r)
        out[static_cast<std::size_t>(r)] =
            m[at(r, 0)] * v[0] + m[at(r, 1)] * v[1] + m[at(r, 2)] * v[2] + m[at(r, 3)] * v[3];
    return out;
}

}  // namespace

Mat4 identity_matrix() {
    Mat4 m{};
    m[at(0, 0)] = m[at(1, 1)] = m[at(2, 2)] = m[at(3, 3)] = 1;
    return m;
}

// The product is built in a local, so a caller may write m = multiply(m, t) although a and b are
// only views of their matrices.
Mat4 multiply(MatRef a, MatRef b) {
    Mat4 m{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[at(r, k)] * b[at(k, c)];
            m[at(r, c)] = sum;
        }
    return m;
}

// The -1 in the bottom row makes clip w equal to -z, so dividing by w shrinks distant points. With
// near 1 and far 3, the depth row is -2 and -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 =
// 1.
Mat4 frustum_matrix(double left, double right, double bottom, double top, double near_plane, double far_plane) {
    if (near_plane <= 0 || far_plane <= 0 || left == right || bottom == top || near_plane == far_plane)
        return identity_matrix();
    Mat4 m{};
    m[at(0, 0)] = 2 * near_plane / (right - left);
    m[at(1, 1)] = 2 * near_plane / (top - bottom);
    m[at(0, 2)] = (right + left) / (right - left);
    m[at(1, 2)] = (top + bottom) / (top - bottom);
    m[at(2, 2)] = -(far_plane + near_plane) / (far_plane - near_plane);
    m[at(2, 3)] = -2 * far_plane * near_plane / (far_plane - near_plane);
    m[at(3, 2)] = -1;
    return m;
}

Mat4 look_at_matrix(Vec3 eye, Vec3 center, Vec3 up) {
    Vec3 forward = normalized({center.x - eye.x, center.y - eye.y, center.z - eye.z});
    // `up` need not be perpendicular to the view, so the cross product can be shorter than one and
    // is normalised. The next cross product joins two perpendicular unit vectors and needs no
    // scaling. An `up` parallel to the view leaves side and true_up zero, and the matrix is then
    // singular.
    Vec3 side = normalized(cross(forward, up));
    Vec3 true_up = cross(side, forward);
    Mat4 m = identity_matrix();
    m[at(0, 0)] = side.x, m[at(0, 1)] = side.y, m[at(0, 2)] = side.z;
    m[at(1, 0)] = true_up.x, m[at(1, 1)] = true_up.y, m[at(1, 2)] = true_up.z;
    // The eye looks down its negative z axis, so the third row holds the reversed view direction.
    m[at(2, 0)] = -forward.x, m[at(2, 1)] = -forward.y, m[at(2, 2)] = -forward.z;
    // The translation acts first and moves the eye to the origin, about which the rows above then
    // rotate.
    return multiply(m, translate_matrix(-eye.x, -eye.y, -eye.z));
}

Mat4 translate_matrix(double x, double y, double z) {
    Mat4 m = identity_matrix();
    m[at(0, 3)] = x;
    m[at(1, 3)] = y;
    m[at(2, 3)] = z;
    return m;
}

Mat4 rotate_matrix(double degrees, double x, double y, double z) {
    double mag = std::sqrt(x * x + y * y + z * z);
    // Stops a division by a zero length; beyond this the axis is scaled to unit length, which the
    // formulas below rely on.
    if (mag <= 1e-4) return identity_matrix();
    x /= mag, y /= mag, z /= mag;
    double rad = degrees * std::numbers::pi / 180;
    double s = std::sin(rad), c = std::cos(rad), one_c = 1 - c;
    Mat4 m = identity_matrix();
    // For 90 degrees about z, c is 0 and s is 1, so the first column becomes (0, 1, 0): the x axis
    // turns onto the y axis.
    m[at(0, 0)] = one_c * x * x + c;
    m[at(0, 1)] = one_c * x * y - z * s;
    m[at(0, 2)] = one_c * z * x + y * s;
    m[at(1, 0)] = one_c * x * y + z * s;
    m[at(1, 1)] = one_c * y * y + c;
    m[at(1, 2)] = one_c * y * z - x * s;
    m[at(2, 0)] = one_c * z * x - y * s;
    m[at(2, 1)] = one_c * y * z + x * s;
    m[at(2, 2)] = one_c * z * z + c;
    return m;
}

// The adjugate over the determinant, from the 2 x 2 minors of the upper and the lower two rows.
bool invert(MatRef m, Mat4& out) {
    auto a = [&](int r, int c) { return m[at(r, c)]; };
    // The s minors come from rows 0 and 1, the c minors from rows 2 and 3. In the determinant each
    // s is paired with the c of the two other columns: s0 uses columns 0 and 1, c5 uses 2 and 3.
    const double s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1), s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2),
                 s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3), s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2),
                 s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3), s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
    const double c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3), c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3),
                 c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2), c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3),
                 c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2), c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
    const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // An overflowed or NaN determinant is refused just like zero, before anything is written to
    // `out`.
    if (det == 0 || !std::isfinite(det)) return false;
    const double k = 1 / det;
    Mat4 inv{};
    // Columns 0 and 1 of the inverse are built from the c minors, columns 2 and 3 from the s
    // minors; the signs alternate like a chessboard.
    inv[at(0, 0)] = (a(1, 1) * c5 - a(1, 2) * c4 + a(1, 3) * c3) * k;
    inv[at(0, 1)] = (-a(0, 1) * c5 + a(0, 2) * c4 - a(0, 3) * c3) * k;
    inv[at(0, 2)] = (a(3, 1) * s5 - a(3, 2) * s4 + a(3, 3) * s3) * k;
    inv[at(0, 3)] = (-a(2, 1) * s5 + a(2, 2) * s4 - a(2, 3) * s3) * k;
    inv[at(1, 0)] = (-a(1, 0) * c5 + a(1, 2) * c2 - a(1, 3) * c1) * k;
    inv[at(1, 1)] = (a(0, 0) * c5 - a(0, 2) * c2 + a(0, 3) * c1) * k;
    inv[at(1, 2)] = (-a(3, 0) * s5 + a(3, 2) * s2 - a(3, 3) * s1) * k;
    inv[at(1, 3)] = (a(2, 0) * s5 - a(2, 2) * s2 + a(2, 3) * s1) * k;
    inv[at(2, 0)] = (a(1, 0) * c4 - a(1, 1) * c2 + a(1, 3) * c0) * k;
    inv[at(2, 1)] = (-a(0, 0) * c4 + a(0, 1) * c2 - a(0, 3) * c0) * k;
    inv[at(2, 2)] = (a(3, 0) * s4 - a(3, 1) * s2 + a(3, 3) * s0) * k;
    inv[at(2, 3)] = (-a(2, 0) * s4 + a(2, 1) * s2 - a(2, 3) * s0) * k;
    inv[at(3, 0)] = (-a(1, 0) * c3 + a(1, 1) * c1 - a(1, 2) * c0) * k;
    inv[at(3, 1)] = (a(0, 0) * c3 - a(0, 1) * c1 + a(0, 2) * c0) * k;
    inv[at(3, 2)] = (-a(3, 0) * s3 + a(3, 1) * s1 - a(3, 2) * s0) * k;
    inv[at(3, 3)] = (a(2, 0) * s3 - a(2, 1) * s1 + a(2, 2) * s0) * k;
    // Assigned only when complete, so `out` may be the very matrix that m views.
    out = inv;
    return true;
}

bool project(Vec3 obj, MatRef mv, MatRef proj, ViewportRef viewport, Vec3& win) {
    std::array<double, 4> clip = transform(proj, transform(mv, {obj.x, obj.y, obj.z, 1}));
    // Under a frustum_matrix projection this is a point in the plane through the eye, parallel to
    // the window. `win` stays untouched, so compute_frame keeps its previous corner.
    if (clip[3] == 0) return false;
    // Normalised device coordinates [-1, 1] to window pixels and depth [0, 1].
    double nx = clip[0] / clip[3], ny = clip[1] / clip[3], nz = clip[2] / clip[3];
    // In a viewport 450 pixels wide starting at 0, nx = -1 gives 0, nx = 0 gives 225 and nx = 1
    // gives 450. y grows upwards from the bottom edge.
    win.x = viewport[0] + (nx * 0.5 + 0.5) * viewport[2];
    win.y = viewport[1] + (ny * 0.5 + 0.5) * viewport[3];
    win.z = nz * 0.5 + 0.5;
    return true;
}

bool unproject(Vec3 win, MatRef mv, MatRef proj, ViewportRef viewport, Vec3& obj) {
    if (viewport[2] <= 0 || viewport[3] <= 0) return false;  // a window of no size holds no position
    Mat4 inv;
    // One inverse of the combined matrix undoes both steps of project, leading straight from clip
    // to object space.
    if (!invert(multiply(proj, mv), inv)) return false;
    // Reverses the window mapping of project: x = 225 in a width of 450 gives 0.5 * 2 - 1 = 0. The
    // true clip w is unknown, so 1 stands in; this only scales the result, and the division by
    // out[3] removes the scale.
    std::array<double, 4> ndc = {(win.x - viewport[0]) / viewport[2] * 2 - 1,
                                 (win.y - viewport[1]) / viewport[3] * 2 - 1, win.z * 2 - 1, 1};
    std::array<double, 4> out = transform(inv, ndc);
    if (out[3] == 0) return false;
    obj = {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
    return true;
}
