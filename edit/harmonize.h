// Shaping target partials against a source partial: frequency contours pulled towards or pushed away from the
// source's (harmonize, warp), amplitude envelopes blended towards or away from its envelope (follow, stray).
// The source is the partial of the two picks; the targets are the partials marked by a sweep.
#pragma once

constexpr float kWarpFactor = 1.04f;       // deviation from the scaled source contour per warp press
constexpr float kHarmonizeFactor = 0.92f;  // and per harmonize press
constexpr float kFollowBlend = 0.02f;      // envelope shape moved per follow or stray press

// Editing mode only. direction +1 warps (deviation x 1.04), -1 harmonizes (x 0.92), any other value keeps the
// deviation. Each target's first selected run is measured against the source over the same stretch of time:
// its mean frequency (remembered from the first press) over the source's gives the ratio the contour is compared
// with. Refuses with "Harmonize: Select both breakpoints from the source partial", "Harmonize: No target
// selected" or "illegitimate selection" (a selected source breakpoint); picks on two partials do nothing.
// A target whose run lies wholly outside the source's time span is left alone. Renews pitch, phases and
// log-frequencies.
void partialsHarmonize(int direction);

// Editing mode only. A positive direction moves each target's envelope shape, anchored at its first selected
// breakpoint, 2 % away from the source's (stray), a negative one 2 % towards it (follow). Refuses like
// partialsHarmonize with "Follower: ..." messages. Renews the amplitude range.
void partialsFollow2(int direction);
