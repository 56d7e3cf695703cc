// Start-up values of the view state.
#include "view/view_state.h"

Camera gCamera;
Vec3 gOrigin{0, 0, 0};
Vec3 mOrigin{0, 0, 0};

float gShapeSize = 10;
float gWorldRotation[4] = {180, 0, -1, 0};

double mvmatrix[16] = {};
double projmatrix[16] = {};
double zero[3] = {};
double one[3] = {};
float trans[3] = {};
float tuplet[3] = {};

std::int16_t coord = 1;
std::uint8_t gShowInfo = 1;
std::uint8_t gShowHelp = 1;
std::uint8_t gShowStaff = 0;
std::uint8_t gShowClef = 0;
std::uint8_t dragging = 0;

std::int32_t square[4] = {};
float tfsquare[4] = {};
float ztfsquare[4] = {};

std::uint8_t tCallbackReg = 0;
float increment = 0;

void (*redisplay_hook)() = nullptr;

void reset_camera() {
    gCamera.position = {0, 0, -15};
    gCamera.direction = {-gCamera.position.x, -gCamera.position.y, -gCamera.position.z};
    gCamera.up = {0, 1, 0};
    gCamera.pivot = gOrigin;
    gCamera.distance = 15;
    gCamera.aperture = kDefaultAperture;
    mOrigin = gOrigin;
}

void reset_view_state() {
    gCamera = Camera{};
    reset_camera();
    gOrigin = {0, 0, 0};
    mOrigin = gOrigin;
    gShapeSize = 10;
    gWorldRotation[0] = 180;
    gWorldRotation[1] = 0;
    gWorldRotation[2] = -1;
    gWorldRotation[3] = 0;
    for (auto& v : mvmatrix) v = 0;
    for (auto& v : projmatrix) v = 0;
    for (int i = 0; i < 3; ++i) zero[i] = one[i] = trans[i] = tuplet[i] = 0;
    coord = 1;
    gShowInfo = 1;
    gShowHelp = 1;
    gShowStaff = 0;
    gShowClef = 0;
    dragging = 0;
    tCallbackReg = 0;
    increment = 0;
    for (int i = 0; i < 4; ++i) {
        square[i] = 0;
        tfsquare[i] = 0;
        ztfsquare[i] = 0;
    }
}
