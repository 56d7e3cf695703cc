// The grand staff: ten equal-tempered staff lines across the plot and, on the logarithmic axis, the two clefs.
#include <cmath>

#include "core/ratio.h"
#include "core/settings.h"
#include "core/table.h"
#include "view/scene.h"

namespace {

constexpr float kR = 0.29f, kG = 0.27f, kB = 0.3f, kA = 0.55f;  // translucent grey-violet

struct GridPoint {
    int x, y;
};

// A stroke of a glyph: a centre line on the grid and its half-width (grid units) at each point.
struct StrokePoint {
    int x, y;
    float half;
};

// Bass clef: the head on the F line, the hook swinging up to the top line and down past the second, two dots.
constexpr GridPoint kBassHead[] = {{0, 0}, {1, 1}, {2, 1}, {3, 0}, {3, -1}, {2, -2}, {1, -2}, {0, -1}};
constexpr GridPoint kBassDotHigh[] = {{18, 3}, {19, 2}, {20, 3}, {20, 4}, {19, 5}, {18, 4}};
constexpr GridPoint kBassDotLow[] = {{18, -3}, {19, -2}, {20, -3}, {20, -4}, {19, -5}, {18, -4}};
// Outer and inner edge of the hook, pair by pair from the head to the tail.
constexpr GridPoint kBassHook[][2] = {
    {{0, 1}, {3, 0}},    {{1, 6}, {4, 4}},     {{5, 10}, {6, 7}},    {{10, 10}, {9, 7}},  {{14, 6}, {11, 5}},
    {{15, 0}, {12, 1}},  {{14, -6}, {11, -5}}, {{10, -12}, {8, -11}}, {{5, -17}, {4, -16}}, {{0, -21}, {0, -20}},
};

// Treble clef: the curl round the G line, the stem rising to the top loop and falling to the foot.
constexpr StrokePoint kTrebleStroke[] = {
    {0, 0, 0.5f},   {-1, 2, 0.6f},  {0, 4, 0.7f},   {3, 5, 0.8f},   {6, 3, 0.9f},    {7, 0, 1.0f},
    {6, -4, 1.0f},  {2, -6, 1.0f},  {-3, -5, 1.2f}, {-6, -1, 1.5f}, {-6, 4, 1.5f},   {-3, 9, 1.3f},
    {1, 13, 1.1f},  {4, 17, 1.0f},  {5, 22, 0.9f},  {4, 27, 0.8f},  {2, 29, 0.7f},   {0, 28, 0.6f},
    {-1, 24, 0.6f}, {0, 18, 0.6f},  {1, 10, 0.6f},  {2, 0, 0.6f},   {2, -5, 0.6f},   {2, -8, 0.6f},
};
// The foot: a ball closing the stem.
constexpr GridPoint kTrebleFoot[] = {{2, -9}, {1, -10}, {0, -10}, {-1, -9}, {-1, -8}, {0, -7}, {1, -8}};

// Places grid points: translated to (ox, y) and scaled by (sx, sy), as the glyph is drawn in plot coordinates.
struct Placement {
    float ox, oy, sx, sy;
    void put(DrawList& out, float gx, float gy) const {
        out.vertex(ox + gx * sx, oy + gy * sy, 0, kR, kG, kB, kA);
    }
};

template <std::size_t N>
void polygon(DrawList& out, const Placement& at, Item item, const GridPoint (&pts)[N]) {
    out.begin(Prim::polygon, item, 1, true);
    for (const auto& p : pts) at.put(out, static_cast<float>(p.x), static_cast<float>(p.y));
    out.end();
}

// Two triangles per quad between consecutive edge pairs (a0 b0) and (a1 b1).
void quad_triangles(DrawList& out, const Placement& at, float ax0, float ay0, float bx0, float by0, float ax1,
                    float ay1, float bx1, float by1) {
    at.put(out, ax0, ay0);
    at.put(out, bx0, by0);
    at.put(out, ax1, ay1);
    at.put(out, bx0, by0);
    at.put(out, bx1, by1);
    at.put(out, ax1, ay1);
}

// A table of one frequency has no log range: 1 divides instead, so the clefs stay finite.
float staff_height(float f) {
    if (!logpos) return f / maxfreq;
    double range = std::log2(static_cast<double>(maxfreq) / minfreq);
    return static_cast<float>(std::log2(static_cast<double>(f) / minfreq) / (range > 0 ? range : 1.0));
}

}  // namespace

void bass_clef(DrawList& out, float /*x*/, float y) {
    const Placement at{0.02f, y, 0.0055f, 0.008f};
    polygon(out, at, Item::bass_clef, kBassHead);
    out.begin(Prim::triangles, Item::bass_clef, 1, true);
    constexpr std::size_t n = sizeof kBassHook / sizeof kBassHook[0];
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const auto& p = kBassHook[i];
        const auto& q = kBassHook[i + 1];
        quad_triangles(out, at, static_cast<float>(p[0].x), static_cast<float>(p[0].y), static_cast<float>(p[1].x),
                       static_cast<float>(p[1].y), static_cast<float>(q[0].x), static_cast<float>(q[0].y),
                       static_cast<float>(q[1].x), static_cast<float>(q[1].y));
    }
    out.end();
    polygon(out, at, Item::bass_clef, kBassDotHigh);
    polygon(out, at, Item::bass_clef, kBassDotLow);
}

void treble_clef(DrawList& out, float /*x*/, float y) {
    const Placement at{0.05f, y, 0.0064f, 0.008f};
    constexpr std::size_t n = sizeof kTrebleStroke / sizeof kTrebleStroke[0];
    // Edge points on either side of the centre line, across the direction of travel at each point.
    float left[n][2], right[n][2];
    for (std::size_t i = 0; i < n; ++i) {
        const auto& a = kTrebleStroke[i == 0 ? 0 : i - 1];
        const auto& b = kTrebleStroke[i + 1 < n ? i + 1 : n - 1];
        float dx = static_cast<float>(b.x - a.x), dy = static_cast<float>(b.y - a.y);
        float len = std::sqrt(dx * dx + dy * dy);
        float nx = len > 0 ? -dy / len : 0, ny = len > 0 ? dx / len : 0;
        const auto& c = kTrebleStroke[i];
        left[i][0] = c.x + nx * c.half;
        left[i][1] = c.y + ny * c.half;
        right[i][0] = c.x - nx * c.half;
        right[i][1] = c.y - ny * c.half;
    }
    out.begin(Prim::triangles, Item::treble_clef, 1, true);
    for (std::size_t i = 0; i + 1 < n; ++i)
        quad_triangles(out, at, left[i][0], left[i][1], right[i][0], right[i][1], left[i + 1][0], left[i + 1][1],
                       right[i + 1][0], right[i + 1][1]);
    out.end();
    polygon(out, at, Item::treble_clef, kTrebleFoot);
}

void build_staff(DrawList& out) {
    const float reference = 440.0f;
    float lines[10];
    float fsharp = 0;
    make_et_staff(&reference, lines);
    make_fs(&reference, &fsharp);
    if (gShowStaff != 1) return;
    // Without a positive lowest frequency nothing has a height on the logarithmic axis.
    out.begin(Prim::lines, Item::staff);
    for (float f : lines) {
        if (!(f < maxfreq)) continue;
        if (logpos && !(f > minfreq)) continue;
        float y = staff_height(f);
        if (!std::isfinite(y)) continue;
        out.vertex(0, y, 0, kR, kG, kB, kA);
        out.vertex(1, y, 0, kR, kG, kB, kA);
    }
    out.end();
    if (logpos && gShowClef == 1) {
        float bass = staff_height(lines[3]), treble = staff_height(fsharp);
        if (std::isfinite(bass)) bass_clef(out, 0, bass);
        if (std::isfinite(treble)) treble_clef(out, 0, treble);
    }
}
