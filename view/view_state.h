// View state: the camera, the drawing flags, the matrices of the last frame and the mouse geometry they serve.
#pragma once

#include <cstdint>

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

// The eye. Plot coordinates fill the unit square of the x-y plane: time to the right, frequency upwards,
// amplitude in depth (louder nearer z = 0).
struct Camera {
    Vec3 position{0, 0, -15};  // eye position
    Vec3 direction{0, 0, 15};  // viewing direction, the negated position
    Vec3 up{0, 1, 0};          // up vector
    Vec3 pivot;                // rotation point, a copy of gOrigin
    double distance = 15;   // eye to data plane; turns window offsets into plot offsets
    double aperture = 5;    // vertical field of view (degrees); 5 is the default and the widest
    std::int32_t width = 450;   // window size (pixels), updated by every reshape
    std::int32_t height = 450;
};

constexpr double kDefaultAperture = 5;    // degrees: the default and the widest view
constexpr double kMinAperture = 0.1;      // degrees: zooming in stops here so the projection never degenerates

extern Camera gCamera;
extern Vec3 gOrigin;             // plot origin in the world, (0, 0, 0)
extern Vec3 mOrigin;             // the origin as moved by panning

extern float gShapeSize;         // depth of the scene used for the clipping planes (10)
extern float gWorldRotation[4];  // fixed rotation applied last: angle (degrees) and axis; 180, 0, -1, 0

extern double mvmatrix[16];      // model-view matrix of the last frame
extern double projmatrix[16];    // projection matrix of the last frame
extern double zero[3];           // window coordinates of the plot origin (x 0, y 0) in the last frame
extern double one[3];            // window coordinates of the plot corner (x 1, y 1) in the last frame
extern float trans[3];           // plot offset in the x-y plane used for zero and one
extern float tuplet[3];          // mouse cursor in plot coordinates, drawn as the cursor mark

extern std::int16_t coord;       // axes and labels are drawn (1 at start)
extern std::uint8_t gShowInfo;   // information block shown (1 at start)
extern std::uint8_t gShowHelp;   // help block shown (1 at start)
extern std::uint8_t gShowStaff;  // staff lines shown (0 at start)
extern std::uint8_t gShowClef;   // clefs shown on the logarithmic axis (0 at start)
extern std::uint8_t dragging;    // a mouse drag is in progress: points are skipped, only contours drawn

// Mouse geometry, written by picking and zone playback, drawn by the scene.
extern std::int32_t square[4];   // last press (x, y) and release (x, y), window pixels, origin top left
extern float tfsquare[4];        // sweep rectangle in plot coordinates: x release, x press, y release, y press
extern float ztfsquare[4];       // zone rectangle in plot coordinates: x start, x end, y, y (y is -0.025)

extern std::uint8_t tCallbackReg;  // the redisplay timer of MIDI control is armed
extern float increment;          // amplitude step of the = and - keys (dB), shown in the method line; 0 at start

// Asks the window system for a redisplay; the window installs the hook, so state code and tests run without one.
extern void (*redisplay_hook)();
inline void request_redisplay() {
    if (redisplay_hook) redisplay_hook();
}

// The camera reset: position, direction, up, pivot, distance and aperture to their defaults, mOrigin to
// gOrigin. The window size is kept.
void reset_camera();
// Every value above to its start-up default (camera size 450 x 450).
void reset_view_state();
