// The play cursors: the live cursor, the float-buffer player's cursor and the timed zone generator's cursor.
#include "core/play_display.h"
#include "core/settings.h"
#include "core/table.h"
#include "view/scene.h"
#include "core/selection_state.h"

namespace {

struct Shade {
    float r, g, b, a;
};

// A vertical line at x from y = 0 to `top`, and with the 3-D view a translucent wall back to depth -0.3.
void cursor(DrawList& out, Item item, float x, float top, Shade line, bool wall, Shade front, Shade back) {
    out.begin(Prim::lines, item);
    out.vertex(x, 0, 0, line.r, line.g, line.b, line.a);
    out.vertex(x, top, 0, line.r, line.g, line.b, line.a);
    out.end();
    if (!wall) return;
    // The wall needs a run of its own because its primitive differs. Its corners go round the
    // edge, front pair then back pair in reverse, so that the quad does not cross itself.
    out.begin(Prim::quads, item);
    out.vertex(x, 0, 0, front.r, front.g, front.b, front.a);
    out.vertex(x, top, 0, front.r, front.g, front.b, front.a);
    out.vertex(x, top, -0.3f, back.r, back.g, back.b, back.a);
    out.vertex(x, 0, -0.3f, back.r, back.g, back.b, back.a);
    out.end();
}

float time_x(float t) {
    float len = sndlen - sndstart;
    // With sndstart 2 and sndlen 10, t = 4 gives 0.25. An empty range divides by 1 instead of 0;
    // times outside the range are not clamped.
    return (t - sndstart) / (len > 0 ? len : 1.0f);
}

}  // namespace

void build_play_cursors(DrawList& out, const Camera& cam) {
    constexpr auto r = std::memory_order_relaxed;
    const PlayDisplay& pd = gPlayDisplay;
    // tfsquare[0] is already a plot position, so it skips time_x. This wall also needs midi,
    // unlike those of the other two cursors.
    if (pd.liveSynth.load(r) && tfsquare[0] > 0 && tfsquare[0] < 1)
        cursor(out, Item::live_cursor, tfsquare[0], 1.0f, {0.1f, 0.45f, 0.3f, 1}, midi && !flat,
               {0.06f, 0.25f, 0.3f, 0.75f}, {0.1f, 0.45f, 0.3f, 1});
    if (pd.buffer_playing.load(r)) {
        float x = time_x(pd.buffer_time.load(r));
        cursor(out, Item::buffer_cursor, x, 1.005f, {0.18f, 0.4f, 0.2f, 1}, !flat, {0.135f, 0.3f, 0.15f, 1},
               {0.18f, 0.4f, 0.2f, 1});
        if (pd.buffer_looping.load(r)) {
            AxisScale s = axis_scale(cam);
            out.begin(Prim::text, Item::buffer_loop_label);
            // Dividing by the axis scale keeps the label's distance from the cursor steady in the
            // window: at hz = 2 the shift is 0.0075 instead of 0.015.
            out.label(x - 0.015f / s.hz, -0.06f / s.vz, 0, 0.18f, 0.4f, 0.2f, "L");
            out.end();
        }
    }
    // A sweep in progress hides this cursor, but not the zone rectangle that build_marks draws.
    if (pd.zone_playing.load(r) && !selecting) {
        float x = time_x(pd.zone_time.load(r));
        cursor(out, Item::zone_cursor, x, 1.005f, {0.33f, 0.4f, 0.2f, 1}, !flat, {0.225f, 0.3f, 0.15f, 0.75f},
               {0.33f, 0.4f, 0.2f, 1});
    }
}
