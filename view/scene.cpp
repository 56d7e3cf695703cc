// The scene of one frame: picked breakpoints, breakpoints, contours, cursor mark and rectangles, in drawing order.
#include "view/scene.h"

#include <algorithm>
#include <cmath>

#include "core/play_display.h"
#include "core/settings.h"
#include "core/selection_state.h"

namespace {

constexpr float kPerDepth = 1.0f / 300.0f;  // contour depth per dB below maxamp

// x where x is positive, else 0: exact (doubling and halving lose nothing) and free of branches, which random
// levels would mispredict at every breakpoint.
inline float positive_part(float x) { return (x + std::fabs(x)) * 0.5f; }

// Contour colour at depth a = (amp - maxamp) / 300: red from a = -0.07, green from a = -0.45, blue throughout.
// "(a + t) * k if a > -t, else 0" is the positive part of (a + t) * k.
inline Rgb colour_at(float a) {
    return Rgb{positive_part((a + 0.07f) * 6.0f), positive_part((a + 0.45f) * 1.3f), (a + 0.8f) * 0.7f};
}

// Amplitude shading: grey from dark at kShadeRange dB below maxamp to white at maxamp, clamped.
constexpr float kShadeRange = 90;
inline Rgb level_colour(float amp, float top) {
    float v = std::clamp((amp - top + kShadeRange) * (1.0f / kShadeRange), 0.0f, 1.0f);
    return Rgb{v, v, v};
}

// The time range as a divisor; a table whose breakpoints all lie at one instant draws at x = 0.
float time_span() {
    float len = sndlen - sndstart;
    return len > 0 ? len : 1.0f;
}

float freq_span() { return maxfreq > 0 ? maxfreq : 1.0f; }

bool valid_pick(int p, int b) {
    return p >= 0 && p < partials && b >= 0 && b < static_cast<int>(parray[p].size());
}

// The picked breakpoints in yellow, register 2 first, one point size larger than the others.
void build_picks(DrawList& out) {
    if (!found || !directSelect) return;
    int count = foundSubscriptions[4];
    out.begin(Prim::points, Item::picks, static_cast<float>(ptsize + 1));
    auto pick = [&](int p, int b) {
        if (!valid_pick(p, b)) return;
        const Breakpoint& bp = parray[p][b];
        out.vertex(plot_x(bp.time), plot_y(bp), contour_z(bp.amp), 1.0f, 0.9f, 0.0f);
    };
    if (count == 2) pick(foundSubscriptions[2], foundSubscriptions[3]);
    if (count == 1 || count == 2) pick(foundSubscriptions[0], foundSubscriptions[1]);
    out.end();
}

// Every breakpoint as a point, purple or, when selected, green; only in editing mode and not during a drag.
void build_points(DrawList& out) {
    if (partials <= 0 || dragging || !(bps && flat)) return;
    std::size_t total = 0;
    for (int i = 0; i < partials; ++i) total += parray[i].size();
    out.verts.reserve(out.verts.size() + total);
    out.begin(Prim::points, Item::points, static_cast<float>(ptsize));
    for (int i = 0; i < partials; ++i)
        for (const Breakpoint& b : parray[i]) {
            if (b.selected == 1)
                out.vertex(plot_x(b.time), plot_y(b), point_z(b.amp), 0.0f, 0.75f, 0.0f);
            else
                out.vertex(plot_x(b.time), plot_y(b), point_z(b.amp), 0.7f, 0.0f, 0.3f);
        }
    out.end();
}

// The cursor mark, the sweep rectangle and the zone rectangle, all in the cursor colour.
void build_marks(DrawList& out, const float cursor[3]) {
    constexpr float r = 0.4f, g = 0.25f, b = 0.45f;
    if (bps && flat) {
        out.begin(Prim::points, Item::cursor_mark, 4);
        out.vertex(cursor[0], cursor[1], cursor[2], r, g, b);
        out.end();
    }
    auto outline = [&](Item item, const float* q) {
        out.begin(Prim::line_loop, item);
        out.vertex(q[0], q[2], 0, r, g, b);
        out.vertex(q[1], q[2], 0, r, g, b);
        out.vertex(q[1], q[3], 0, r, g, b);
        out.vertex(q[0], q[3], 0, r, g, b);
        out.end();
    };
    if (selecting) outline(Item::sweep_rect, tfsquare);
    if (gPlayDisplay.zone_playing.load(std::memory_order_relaxed)) outline(Item::zone_rect, ztfsquare);
}

}  // namespace

// By reciprocals, as the contours compute them, so that a point lands exactly on its contour's vertex.
float plot_x(float time) { return (time - sndstart) * (1.0f / time_span()); }

float plot_y(const Breakpoint& b) { return logpos ? b.logfreq : b.freq * (1.0f / freq_span()); }

float contour_z(float amp) { return flat ? 0.0f : (amp - maxamp) * kPerDepth; }

float point_z(float amp) { return flat ? 0.0f : (amp - maxamp) / 200.0f; }

Rgb contour_colour(float amp) { return colour_at((amp - maxamp) * kPerDepth); }

Rgb shaded_colour(float amp) { return level_colour(amp, maxamp); }

int point_size_for(int w, int h, float zoom_factor) {
    double d = std::sqrt((h / 450.0) * (h / 450.0) + (w / 450.0) * (w / 450.0)) * zoom_factor;
    return d > 8 ? 4 : d > 5.5 ? 3 : d > 4 ? 2 : 1;
}

// Contours: one segment per pair of consecutive breakpoints, each end coloured by its own amplitude (with
// amplitude shading on, by its brightness). Each
// breakpoint becomes one vertex, named by the index pairs of the segment it ends and the one it starts: a
// million segments then write half the vertex bytes that separate segment ends would.
void build_contours(DrawList& out) {
    std::size_t points = 0, segments = 0;
    for (int i = 0; i < partials; ++i)
        if (parray[i].size() >= 2) {
            points += parray[i].size();
            segments += parray[i].size() - 1;
        }
    const std::size_t first_vertex = out.verts.size();
    out.verts.resize(first_vertex + points);
    out.begin_indexed(Prim::lines, Item::contours);
    const std::size_t first_index = out.indices.size();
    out.indices.resize(first_index + 2 * segments);
    DrawVertex* v = out.verts.data() + first_vertex;
    std::uint32_t* ix = out.indices.data() + first_index;
    auto n = static_cast<std::uint32_t>(first_vertex);
    const float start = sndstart, per_second = 1.0f / time_span(), per_hz = 1.0f / freq_span(), top = maxamp;
    const bool log_axis = logpos != 0, depth = !flat, shade = ashade != 0;
    for (int i = 0; i < partials; ++i) {
        const std::vector<Breakpoint>& p = parray[i];
        if (p.size() < 2) continue;
        for (std::size_t j = 0; j < p.size(); ++j) {
            const Breakpoint& b = p[j];
            float a = (b.amp - top) * kPerDepth;
            Rgb c = shade ? level_colour(b.amp, top) : colour_at(a);
            *v++ = DrawVertex((b.time - start) * per_second, log_axis ? b.logfreq : b.freq * per_hz,
                              depth ? a : 0.0f, c.r, c.g, c.b, 1.0f);
            if (j > 0) {
                ix[0] = n - 1;
                ix[1] = n;
                ix += 2;
            }
            ++n;
        }
    }
    out.end();
}

void build_scene(DrawList& out, const float cursor[3], const Camera& cam) {
    out.clear();
    if (coord) build_axes(out, cam);
    build_picks(out);
    build_points(out);
    build_contours(out);
    build_marks(out, cursor);
    build_staff(out);
    build_play_cursors(out, cam);
}
