// The scene builder: turns the table, the selection and the view state into a draw list, without calling GL.
#pragma once

#include "core/table.h"
#include "view/draw_list.h"
#include "view/view_state.h"

struct Rgb {
    float r, g, b;
};

// Plot coordinates of the current table: time to [0, 1] over the time range, frequency to [0, 1] over 0 Hz to
// maxfreq (linear) or the normalised log-frequency (logpos on), depth 0 in the flat projection.
float plot_x(float time);
float plot_y(const Breakpoint& b);
float contour_z(float amp);  // (amp - maxamp) / 300, or 0 while flat is on
float point_z(float amp);    // (amp - maxamp) / 200, or 0 while flat is on
// Colour of a contour end at this amplitude: light and warm when loud, dark blue when quiet (not clamped).
Rgb contour_colour(float amp);
// Colour of a contour end with amplitude shading on: grey, black at maxamp - 90 dB and below, white at maxamp.
Rgb shaded_colour(float amp);

// How the axis labels and ticks scale with the window (450 x 450 is 1) and the zoom.
struct AxisScale {
    float hr, vr;  // window width / 450, height / 450
    float hz, vz;  // hr, vr, multiplied by zoom when zoom > 1
    float ts;      // time scale: hr * zoom / (end - start)
};
AxisScale axis_scale(const Camera& cam);
// Most ticks and most labels one axis draws in a frame: 20,000 s (five and a half hours) still get a tick every
// second and a label every fifth second. Longer ranges space them wider, so that a frame stays prompt whatever
// the range (drawing the labels, one bitmap per character, is what costs).
constexpr double kMaxAxisTicks = 20000;
constexpr double kMaxAxisLabels = 4000;
// A label as the program formats it: into a buffer of 5 characters, so at most 4 are kept.
std::string short_label(const char* fmt, double value);
std::string short_label(const char* fmt, int value);

// Point size for a window of w x h pixels at this zoom: 1, 2, 3 or 4 from the window diagonal.
int point_size_for(int w, int h, float zoom);

// Fills `out` with the whole scene of one frame, in drawing order: axes and labels, picked breakpoints,
// breakpoints, contours, cursor mark, sweep and zone rectangles, staff and clefs, play cursors.
// `cursor` is the mouse cursor in plot coordinates; `cam` gives the window size the labels scale with.
void build_scene(DrawList& out, const float cursor[3], const Camera& cam);

// The pieces of build_scene, each appending its runs.
void build_axes(DrawList& out, const Camera& cam);
void build_contours(DrawList& out);
void build_staff(DrawList& out);
void build_play_cursors(DrawList& out, const Camera& cam);
// One clef glyph with its anchor at plot height y (x is not used: each clef has its own fixed offset).
void bass_clef(DrawList& out, float x, float y);
void treble_clef(DrawList& out, float x, float y);
