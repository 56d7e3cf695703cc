// The time under a window x position, from the matrices of the last frame drawn.
#pragma once

#include <optional>

// Normalised time position (0 at sndstart, 1 at sndlen) under window x (pixels), unprojected at depth 0
// against the plot origin and scaled by the viewing distance; nothing before a frame has been drawn.
std::optional<float> u_under_x(int x);
// The time (s) of a normalised position.
float u_to_time(float u);
