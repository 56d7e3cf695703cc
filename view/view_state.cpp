// The one instance of the view state, and the program's names for its fields.
#include "view/view_state.h"

// Keeps the view state in one object and gives its fields global names by reference, so a write
// through either spelling is seen through both. Two resets work on that object: one restores the
// camera's view, the other the whole state.
ViewState view_state;
Camera& gCamera = view_state.camera;
Vec3& gOrigin = view_state.origin;
Vec3& mOrigin = view_state.moved_origin;
float& gShapeSize = view_state.shape_size;
float (&gWorldRotation)[4] = view_state.world_rotation;
double (&mvmatrix)[16] = view_state.mvmatrix;
double (&projmatrix)[16] = view_state.projmatrix;
double (&zero)[3] = view_state.zero;
double (&one)[3] = view_state.one;
float (&trans)[3] = view_state.trans;
float (&tuplet)[3] = view_state.tuplet;
std::int16_t& coord = view_state.coord;
std::uint8_t& gShowInfo = view_state.show_info;
std::uint8_t& gShowHelp = view_state.show_help;
std::uint8_t& gShowStaff = view_state.show_staff;
std::uint8_t& gShowClef = view_state.show_clef;
std::uint8_t& dragging = view_state.dragging;
std::uint8_t& tCallbackReg = view_state.timer_armed;
float& increment = view_state.increment;
std::int32_t (&square)[4] = view_state.square;
float (&tfsquare)[4] = view_state.tfsquare;
float (&ztfsquare)[4] = view_state.ztfsquare;


// Copies field by field because assigning a whole Camera would also put width and height back to
// 450.
void reset_camera() {
    const Camera defaults;
    gCamera.position = defaults.position;
    gCamera.direction = defaults.direction;
    gCamera.up = defaults.up;
    gCamera.pivot = gOrigin;
    gCamera.distance = defaults.distance;
    gCamera.aperture = defaults.aperture;
    mOrigin = gOrigin;
}

// Assigns into the existing object, so the references above stay bound to it.
void reset_view_state() { view_state = ViewState{}; }
