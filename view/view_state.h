// View state: the camera, the drawing flags, the matrices of the last frame and the mouse geometry they serve.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "view/answer_line.h"
#include "view/matrix.h"

// The eye. Plot coordinates fill the unit square of the x-y plane: time to the right, frequency upwards,
// amplitude in depth (louder nearer z = 0).
struct Camera {
    Vec3 position{0, 0, -15};   // eye position
    Vec3 direction{0, 0, 15};   // viewing direction, the negated position
    Vec3 up{0, 1, 0};           // up vector
    Vec3 pivot;                 // rotation point, a copy of gOrigin
    double distance = 15;       // eye to data plane; turns window offsets into plot offsets
    double aperture = 5;        // vertical field of view (degrees); 5 is the default and the widest
    std::int32_t width = 450;   // window size (pixels), updated by every reshape
    std::int32_t height = 450;
};

constexpr double kDefaultAperture = 5;  // degrees: the default and the widest view
constexpr double kMinAperture = 0.1;    // degrees: zooming in stops here so the projection never degenerates

struct ViewState {
    Camera camera;
    Vec3 origin;                                // plot origin in the world, (0, 0, 0)
    Vec3 moved_origin;                          // the origin as moved by panning
    float shape_size = 10;                      // depth of the scene used for the clipping planes
    float world_rotation[4] = {180, 0, -1, 0};  // fixed rotation applied last: angle (degrees) and axis
    // The last frame, for converting mouse positions.
    double mvmatrix[16] = {};                   // model-view matrix
    double projmatrix[16] = {};                 // projection matrix
    double zero[3] = {};                        // window coordinates of the plot origin (x 0, y 0)
    double one[3] = {};                         // window coordinates of the plot corner (x 1, y 1)
    float trans[3] = {};                        // plot offset in the x-y plane used for zero and one
    float tuplet[3] = {};                       // mouse cursor in plot coordinates, drawn as the cursor mark
    // What is drawn.
    std::int16_t coord = 1;                     // axes and labels
    std::uint8_t show_info = 1;                 // information block
    std::uint8_t show_help = 1;                 // help block
    std::uint8_t show_staff = 0;                // staff lines
    std::uint8_t show_clef = 0;                 // clefs, on the logarithmic axis only
    std::uint8_t dragging = 0;                  // a mouse drag is in progress: points skipped, only contours
    std::uint8_t timer_armed = 0;               // the redisplay timer of MIDI control is armed
    float increment = 0;                        // amplitude step of the = and - keys (dB), shown in the method line
    std::string gesture_step;                   // the gesture being recorded once it changed something: the step
                                                // Ctrl+Z undoes now, though the history holds it only at release
    // Mouse geometry, written by picking and zone playback, drawn by the scene.
    std::int32_t square[4] = {};                // last press (x, y) and release (x, y), pixels, origin top left
    float tfsquare[4] = {};                     // sweep rectangle in plot coordinates: x release, x press,
                                                // y release, y press
    float ztfsquare[4] = {};                    // zone rectangle in plot coordinates: x start, x end, y, y (-0.025)
    // A console dialogue waits for an answer: the overlay shows the command, its question and the answer line.
    std::uint8_t answer_wait = 0;
    std::string answer_prompt;
    std::string answer_command;
    AnswerLine answer_line;                     // what has been typed in the window so far
    std::optional<std::string> answer_sent;     // an answer Enter or Esc sent, until the console takes it
    std::uint8_t show_console = 0;              // the console panel, toggled by F2 (shown anyway while a
                                                // dialogue waits)
};

// The one instance; the names below are the program's names for its fields.
extern ViewState view_state;
extern Camera& gCamera;
extern Vec3& gOrigin;
extern Vec3& mOrigin;
extern float& gShapeSize;
extern float (&gWorldRotation)[4];
extern double (&mvmatrix)[16];
extern double (&projmatrix)[16];
extern double (&zero)[3];
extern double (&one)[3];
extern float (&trans)[3];
extern float (&tuplet)[3];
extern std::int16_t& coord;
extern std::uint8_t& gShowInfo;
extern std::uint8_t& gShowHelp;
extern std::uint8_t& gShowStaff;
extern std::uint8_t& gShowClef;
extern std::uint8_t& dragging;
extern std::uint8_t& tCallbackReg;
extern float& increment;
extern std::int32_t (&square)[4];
extern float (&tfsquare)[4];
extern float (&ztfsquare)[4];

// The camera reset: position, direction, up, pivot, distance and aperture to their defaults, mOrigin to
// gOrigin. The window size is kept.
void reset_camera();
// Every value above to its start-up default (camera size 450 x 450).
void reset_view_state();
