// The time under the mouse, for live cursor playback.
#include "view/mouse_time.h"

#include <GL/glu.h>

#include "core/table.h"
#include "view/view_state.h"

std::optional<float> u_under_x(int x) {
    GLint viewport[4] = {0, 0, gCamera.width, gCamera.height};
    double wx = 0, wy = 0, wz = 0, ox = 0, oy = 0, oz = 0;
    if (gluUnProject(x, 0, 0, mvmatrix, projmatrix, viewport, &wx, &wy, &wz) != GL_TRUE) return std::nullopt;
    if (gluUnProject(zero[0], zero[1], 0, mvmatrix, projmatrix, viewport, &ox, &oy, &oz) != GL_TRUE)
        return std::nullopt;
    return static_cast<float>(gCamera.distance * (wx - ox));
}

float u_to_time(float u) { return sndstart + u * (sndlen - sndstart); }
