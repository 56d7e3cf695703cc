// The drawing layer: draws a draw list with OpenGL, one glDrawArrays or glDrawElements per run.
#pragma once

#include "view/draw_list.h"

// Draws every run of `list` in order with the current matrices. Polygons are filled (polygon mode is line
// again afterwards); labels use the 10-point Helvetica bitmap font.
void draw_list(const DrawList& list);
