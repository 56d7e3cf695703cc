// lumentrove_probe: the real program with test-only state set before the event loop.
// Usage: lumentrove_probe [+action ...] infile [-options]. Actions:
//   +select=P:B     select breakpoint B of partial P          +selpartial=P  select every breakpoint of P
//   +pick=P:B       pick breakpoint B of partial P (as a click would)
//   +staff  +clef  +midi  +nohelp  +noinfo  +nocoord        switch view flags
//   +buffer=T  +loop  +zone=T  +live=X                      show the players' cursors at time T (plot x X)
//   +rot=A:B        tilt and turn angles (degrees)
// After a frame whose plot corners moved it prints "PROBE zero=x,y one=x,y" with the window positions of the plot corners.
#include <GL/freeglut.h>

#include <algorithm>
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

bool valid(int p, int b) { return p >= 0 && p < partials && b >= 0 && b < static_cast<int>(parray[p].size()); }

// Prints the plot corners after a frame whenever they moved (only then, so an unread terminal never fills).
void probe_display() {
    static double last[4] = {-1, -1, -1, -1};
    maindisplay();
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
