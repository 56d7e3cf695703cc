// Window positions to plot coordinates: the sweep rectangle, the cursor mark and the zone of zone playback.
#include "view/window_to_plot.h"

#include <algorithm>
#include <utility>

#include "core/console.h"
#include "core/selection_state.h"
#include "core/settings.h"
#include "core/table.h"
#include "view/camera.h"
#include "view/matrix.h"
#include "view/view_state.h"

namespace {

// The point under window position (x, y upwards) on the near plane (depth 0), with the last frame's matrices.
// False before a frame has been drawn.
bool near_point(double x, double y, Vec3& out) {
    return unproject({x, y, 0}, mvmatrix, projmatrix, frame_viewport(gCamera), out);
}

// The plot origin, unprojected in the same way.
bool near_origin(Vec3& out) { return near_point(zero[0], zero[1], out); }

// Window y (origin top left) turned upwards, as the projections count it.
double upwards(int y) { return gCamera.height - static_cast<double>(y); }

// Offsets on the near plane, at distance 1 from the eye, become plot offsets on the data plane at the viewing
// distance (similar triangles).
float plot_offset(double at, double origin) { return static_cast<float>(gCamera.distance * (at - origin)); }

void copy_camera_size() {
    thewidth = gCamera.width;
    theheight = gCamera.height;
}

}  // namespace

void transformInput() {
    if (!bps) return;
    copy_camera_size();
    Vec3 o, up, dn;  // origin, release, press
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
    if (dwbg) {
        const double span = sndlen - sndstart;
        con.printf("Xdn = %d\t-> Tdn = %f\n", square[0], tfsquare[1]);
        con.printf("Xup = %d\t-> Tup = %f\n", square[2], tfsquare[0]);
        con.printf("Ydn = %d\t-> Fdn = %f\n", square[1], tfsquare[3]);
        con.printf("Yup = %d\t-> Fup = %f\n", square[3], tfsquare[2]);
        con.printf("t0 = %f\tf0 = %f\tt1 = %f\tf1 = %f\n", sndstart + span * tfsquare[1], tfsquare[3] * maxfreq,
                   sndstart + span * tfsquare[0], tfsquare[2] * maxfreq);
        con.printf("dn = %f, %f, %f\tup = %f, %f, %f\t0 = %f, %f, %f\n", dn.x, dn.y, dn.z, up.x, up.y, up.z, o.x,
                   o.y, o.z);
    }
}

void testInput(int x, int y) {
    if (!bps) return;
    copy_camera_size();
    Vec3 o, at;
    if (!near_origin(o) || !near_point(x, upwards(y), at)) return;
    tuplet[0] = plot_offset(at.x, o.x) / scal[0];
    tuplet[1] = plot_offset(at.y, o.y) / scal[1];
    tuplet[2] = 0;
}

std::optional<ZoneTimes> x2time(int& x0, int& x1) {
    if (x1 < x0) std::swap(x0, x1);
    square[0] = x0;
    Vec3 o, from, to;
    if (!near_origin(o) || !near_point(x0, 0, from) || !near_point(x1, 0, to)) return std::nullopt;
    ztfsquare[0] = plot_offset(from.x, o.x);
    ztfsquare[1] = plot_offset(to.x, o.x);
    ztfsquare[2] = ztfsquare[3] = -0.025f;
    const float span = sndlen - sndstart;
    const float t0 = sndstart + span * ztfsquare[0], t1 = sndstart + span * ztfsquare[1];
    const ZoneTimes zone{t0, std::min(t1, sndlen)};
    con.printf("->start_time: %fs\tend_time: %fs\n", t0, t1);
    if (zone.end < zone.start || zone.end < sndstart) con.line("No zone selected");
    if (dwbg) con.printf("live_gain = %f\n", live_gain.load());
    return zone;
}
