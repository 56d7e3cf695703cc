// The time under the mouse, for live cursor playback.
#include "view/mouse_time.h"

#include "core/table.h"
#include "view/camera.h"
#include "view/matrix.h"
#include "view/view_state.h"

std::optional<float> u_under_x(int x) {
    Vec3 at, origin;
    const auto viewport = frame_viewport(gCamera);
    if (!unproject({static_cast<double>(x), 0, 0}, mvmatrix, projmatrix, viewport, at)) return std::nullopt;
    // The plot origin goes through the same matrices, viewport and depth as x, so the difference
    // below is 0 where both fall on one spot.
    if (!unproject({zero[0], zero[1], 0}, mvmatrix, projmatrix, viewport, origin)) return std::nullopt;
    return static_cast<float>(gCamera.distance * (at.x - origin.x));
}

// Linear and not clamped: with sndstart 2 and sndlen 10, u = 0.25 gives 4 s.
float u_to_time(float u) { return sndstart + u * (sndlen - sndstart); }
