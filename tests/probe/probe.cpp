// lumentrove_probe: the real program with test-only state set before the event loop.
// Usage: lumentrove_probe [+action ...] infile [-options]. Actions:
//   +select=P:B     select breakpoint B of partial P          +selpartial=P  select every breakpoint of P
//   +pick=P:B       pick breakpoint B of partial P (as a click would)
//   +staff  +clef  +midi  +nohelp  +noinfo  +nocoord        switch view flags
//   +buffer=T  +loop  +zone=T  +live=X                      show the players' cursors at time T (plot x X)
//   +rot=A:B        tilt and turn angles (degrees)
//   +aperture=A     camera aperture (degrees)          +pan=X:Y  camera and moved origin shifted by X, Y
//   +size=W:H       window size (pixels)
//   +matrices       after each frame whose matrices changed, print them (see print_matrices)
// After a frame whose plot corners moved it prints "PROBE zero=x,y one=x,y" with the window positions of the plot corners.
#include <GL/freeglut.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/play_display.h"
#include "core/settings.h"
#include "core/table.h"
#include "core/selection_state.h"
#include "view/view_state.h"
#include "view/window.h"

int lumentrove_main(int argc, char** argv);

namespace {

std::vector<std::string> actions;
bool show_matrices = false;

bool valid(int p, int b) { return p >= 0 && p < partials && b >= 0 && b < static_cast<int>(parray[p].size()); }

void print_values(const char* name, const double* v, int n) {
    con.printf(" %s=", name);
    for (int i = 0; i < n; ++i) con.printf("%s%.17g", i ? "," : "", v[i]);
}

// The frame's matrices the way the program drew before it computed them itself: built by GL and GLU from the
// camera state, then read back. Leaves GL's own matrices as they were.
void gl_built_matrices(double mv[16], double proj[16]) {
    const Camera& cam = gCamera;
    double far_plane = gShapeSize * 0.5 - cam.position.z;
    double near_plane = std::min(-cam.position.z - gShapeSize * 0.5, 1.0);
    double t = std::tan(cam.aperture * 0.5 * 0.0174532925) * near_plane;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glFrustum(-t, t, -t, t, near_plane, far_plane);
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    gluLookAt(cam.position.x - 0.5, cam.position.y + 0.5, cam.position.z,
              cam.position.x + cam.direction.x - 0.5, cam.position.y + cam.direction.y + 0.5,
              cam.position.z + cam.direction.z, cam.up.x, cam.up.y, cam.up.z);
    glTranslatef(-0.5f, 0.5f, 0);
    glRotatef(rot[0], 1, 0, 0);
    glRotatef(rot[1], 0, 1, 0);
    glTranslatef(0.5f, -0.5f, 0);
    glRotatef(gWorldRotation[0], gWorldRotation[1], gWorldRotation[2], gWorldRotation[3]);
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glPopMatrix();
}

// One line per frame whose matrices changed: "PROBE frame" with the viewport GL holds (vp), the program's
// matrices (mv, proj), those GL holds after the frame (glmv, glproj), those GL and GLU build from the camera
// (refmv, refproj), the program's plot corners (zero, one) and GLU's projection of the corners with GL's
// matrices and viewport (gluzero, gluone).
void print_matrices() {
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    const double vp_d[4] = {double(vp[0]), double(vp[1]), double(vp[2]), double(vp[3])};
    static double last[36] = {};
    double now[36];
    std::copy(mvmatrix, mvmatrix + 16, now);
    std::copy(projmatrix, projmatrix + 16, now + 16);
    std::copy(vp_d, vp_d + 4, now + 32);
    if (std::equal(now, now + 36, last)) return;
    std::copy(now, now + 36, last);
    double held_mv[16], held_proj[16], ref_mv[16], ref_proj[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, held_mv);
    glGetDoublev(GL_PROJECTION_MATRIX, held_proj);
    gl_built_matrices(ref_mv, ref_proj);
    double glu_corners[6];
    gluProject(trans[0], -trans[1], 0, held_mv, held_proj, vp, &glu_corners[0], &glu_corners[1], &glu_corners[2]);
    gluProject(trans[0] + 1, 1 - trans[1], 0, held_mv, held_proj, vp, &glu_corners[3], &glu_corners[4],
               &glu_corners[5]);
    con.print("PROBE frame");
    print_values("vp", vp_d, 4);
    print_values("mv", mvmatrix, 16);
    print_values("proj", projmatrix, 16);
    print_values("glmv", held_mv, 16);
    print_values("glproj", held_proj, 16);
    print_values("refmv", ref_mv, 16);
    print_values("refproj", ref_proj, 16);
    print_values("zero", zero, 3);
    print_values("one", one, 3);
    print_values("gluzero", glu_corners, 3);
    print_values("gluone", glu_corners + 3, 3);
    con.print("\n");
    con.flush();
}

// Prints the plot corners after a frame whenever they moved (only then, so an unread terminal never fills).
void probe_display() {
    static double last[4] = {-1, -1, -1, -1};
    maindisplay();
    if (show_matrices) print_matrices();
    const double now[4] = {zero[0], zero[1], one[0], one[1]};
    if (std::equal(now, now + 4, last)) return;
    std::copy(now, now + 4, last);
    con.printf("PROBE zero=%.2f,%.2f one=%.2f,%.2f\n", zero[0], zero[1], one[0], one[1]);
    con.flush();
}

void apply_actions() {
    for (const std::string& a : actions) {
        int p = 0, b = 0;
        float t = 0, u = 0;
        if (std::sscanf(a.c_str(), "select=%d:%d", &p, &b) == 2 && valid(p, b)) {
            parray[p][b].selected = 1;
            peval[p].selected = 1;
            selected = 1;
        } else if (std::sscanf(a.c_str(), "selpartial=%d", &p) == 1 && valid(p, 0)) {
            for (auto& bp : parray[p]) bp.selected = 1;
            peval[p].selected = 1;
            selected = 1;
        } else if (std::sscanf(a.c_str(), "pick=%d:%d", &p, &b) == 2 && valid(p, b)) {
            foundSubscriptions[2] = foundSubscriptions[0];
            foundSubscriptions[3] = foundSubscriptions[1];
            foundSubscriptions[0] = p;
            foundSubscriptions[1] = b;
            foundSubscriptions[4] = foundSubscriptions[4] < 2 ? foundSubscriptions[4] + 1 : 2;
            numfound = foundSubscriptions[4];
            found = 1;
            directSelect = 1;
        } else if (a == "staff") {
            gShowStaff = 1;
        } else if (a == "clef") {
            gShowClef = 1;
        } else if (a == "midi") {
            midi = 1;
        } else if (a == "nohelp") {
            gShowHelp = 0;
        } else if (a == "noinfo") {
            gShowInfo = 0;
        } else if (a == "nocoord") {
            coord = 0;
        } else if (std::sscanf(a.c_str(), "buffer=%f", &t) == 1) {
            gPlayDisplay.buffer_playing = true;
            gPlayDisplay.buffer_time = t;
        } else if (a == "loop") {
            gPlayDisplay.buffer_looping = true;
        } else if (std::sscanf(a.c_str(), "zone=%f", &t) == 1) {
            gPlayDisplay.zone_playing = true;
            gPlayDisplay.zone_time = t;
        } else if (std::sscanf(a.c_str(), "live=%f", &t) == 1) {
            gPlayDisplay.liveSynth = 1;
            tfsquare[0] = t;
        } else if (std::sscanf(a.c_str(), "rot=%f:%f", &t, &u) == 2) {
            rot[0] = t;
            rot[1] = u;
        } else if (std::sscanf(a.c_str(), "aperture=%f", &t) == 1) {
            gCamera.aperture = t;
        } else if (std::sscanf(a.c_str(), "pan=%f:%f", &t, &u) == 2) {
            gCamera.position.x += t;
            gCamera.position.y += u;
            mOrigin.x += t;
            mOrigin.y += u;
        } else if (std::sscanf(a.c_str(), "size=%d:%d", &p, &b) == 2) {
            glutReshapeWindow(p, b);
        } else if (a == "matrices") {
            show_matrices = true;
        } else {
            con.printf("PROBE unknown action %s\n", a.c_str());
        }
    }
    glutDisplayFunc(probe_display);
    glutPostRedisplay();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '+')
            actions.emplace_back(argv[i] + 1);
        else
            args.push_back(argv[i]);
    }
    args.push_back(nullptr);
    before_event_loop = apply_actions;
    return lumentrove_main(static_cast<int>(args.size()) - 1, args.data());
}
