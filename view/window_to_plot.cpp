// Window positions to plot coordinates: the sweep rectangle, the cursor mark and the zone of zone playback.
#include "view/window_to_plot.h"

#include <GL/glu.h>

#include <algorithm>
#include <utility>

#include "core/console.h"
#include "core/settings.h"
#include "core/table.h"
#include "view/view_state.h"

namespace {

struct P3 {
    double x = 0, y = 0, z = 0;
};

bool near_point(double x, double y, P3& out) {
    const GLint viewport[4] = {0, 0, gCamera.width, gCamera.height};
    return gluUnProject(x, y, 0, mvmatrix, projmatrix, viewport, &out.x, &out.y, &out.z) == GL_TRUE;
}

bool near_origin(P3& out) { return near_point(zero[0], zero[1], out); }

double upwards(int y) { return gCamera.height - static_cast<double>(y); }

float plot_offset(double at, double origin) { return static_cast<float>(gCamera.distance * (at - origin)); }

}  // namespace

void transformInput() {
    if (!bps) return;
    thewidth = gCamera.width;
    theheight = gCamera.height;
    P3 o, up, dn;
    if (!near_origin(o) || !near_point(square[2], upwards(square[3]), up) ||
        !near_point(square[0], upwards(square[1]), dn))
        return;
    tfsquare[0] = plot_offset(up.x, o.x);
    tfsquare[1] = plot_offset(dn.x, o.x);
    tfsquare[2] = plot_offset(up.y, o.y);
    tfsquare[3] = plot_offset(dn.y, o.y);
    tuplet[0] = tfsquare[0] / scal[0];
    tuplet[1] = tfsquare[2] / scal[1];
    tuplet[2] = 0;
}

void testInput(int x, int y) {
    if (!bps) return;
    thewidth = gCamera.width;
    theheight = gCamera.height;
    P3 o, at;
    if (!near_origin(o) || !near_point(x, upwards(y), at)) return;
    tuplet[0] = plot_offset(at.x, o.x) / scal[0];
    tuplet[1] = plot_offset(at.y, o.y) / scal[1];
    tuplet[2] = 0;
}

std::optional<ZoneTimes> x2time(int& x0, int& x1) {
    if (x1 < x0) std::swap(x0, x1);
    square[0] = x0;
    P3 o, from, to;
    if (!near_origin(o) || !near_point(x0, 0, from) || !near_point(x1, 0, to)) return std::nullopt;
    ztfsquare[0] = plot_offset(from.x, o.x);
    ztfsquare[1] = plot_offset(to.x, o.x);
    ztfsquare[2] = ztfsquare[3] = -0.025f;
    const float span = sndlen - sndstart;
    const float t0 = sndstart + span * ztfsquare[0], t1 = sndstart + span * ztfsquare[1];
    con.printf("->start_time: %fs\tend_time: %fs\n", t0, t1);
    return ZoneTimes{t0, std::min(t1, sndlen)};
}
