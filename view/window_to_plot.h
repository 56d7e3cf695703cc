// Window positions to plot coordinates, from the matrices and plot corners of the last frame drawn: the sweep
// rectangle, the cursor mark and the zone of zone playback.
#pragma once

#include <optional>

// While bps is on: turns the last press and release in `square` into the sweep rectangle `tfsquare` (x release,
// x press, y release, y press) and puts the cursor mark `tuplet` on the release point. Copies the camera size
// into thewidth and theheight. Changes nothing while bps is off, or before a frame has been drawn; the sweeps
// then use the previous tfsquare.
void transformInput();

// Motion callback of left drags that end in a sweep. While bps is on, puts the cursor mark `tuplet` on window
// position (x, y) (pixels, origin top left) and copies the camera size into thewidth and theheight; the mark
// moves with the next frame, so it asks for no redisplay.
void testInput(int x, int y);

// The time zone between two window x positions, for zone playback.
struct ZoneTimes {
    float start;  // zone start, which is also where the generator's playback starts (s)
    float end;    // zone end, clipped to the end of the range (s)
};
// Orders x0 <= x1 in place and stores x0 as the press x in square[0]; sets the zone rectangle `ztfsquare`
// (x start, x end, -0.025, -0.025) and prints "->start_time: %fs\tend_time: %fs" with the unclipped times, then
// "No zone selected" when the zone ends before it starts or before the range does. Returns the zone, which the
// caller stores in the live generator (zone start and current time = start, zone end = end) even when no zone
// was selected. Nothing, and no change, before a frame has been drawn.
std::optional<ZoneTimes> x2time(int& x0, int& x1);
