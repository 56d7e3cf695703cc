// Adding a block of the render's lanes into its sums: each sample scaled, rounded to a whole number and added,
// so that the sums are exact whatever the order of their terms.
#pragma once

#include <cstdint>

#include "core/sysinfo.h"

// Adds rows 0 .. n-1 of y (sample-major: row i holds lanes 0 .. width-1 of sample i) for the first `active` lanes
// into acc, lane l's sample i at acc[pos[l] + i]; samples before index 0 (pos[l] + i < 0) are left out. Each
// sample is rounded to a whole number first, exact there as every sample is far below 2^51 and every sum below
// 2^53, so the result is the same for any vectors `v` and any grouping of the lanes.
void scatter_lanes(RenderVectors v, const float* y, int n, int width, int active, const std::int64_t* pos,
                   double* acc);
