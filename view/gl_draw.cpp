// Draws draw lists with client-side vertex and colour arrays: one glDrawArrays (or glDrawElements) per run.
#include "view/gl_draw.h"

#include <GL/freeglut.h>

namespace {

// The switch has no default, so each primitive needs its own case. Text has no GL mode and falls
// through to the last return; draw_list sends text runs to draw_labels before it asks for a mode.
GLenum mode_of(Prim prim) {
    switch (prim) {
        case Prim::points: return GL_POINTS;
        case Prim::lines: return GL_LINES;
        case Prim::line_loop: return GL_LINE_LOOP;
        case Prim::triangles: return GL_TRIANGLES;
        case Prim::quads: return GL_QUADS;
        case Prim::polygon: return GL_POLYGON;
        case Prim::text: break;
    }
    return GL_POINTS;
}

bool is_filled(Prim prim) { return prim == Prim::triangles || prim == Prim::quads || prim == Prim::polygon; }

// For a text run, first and count index `labels`, not `verts`. glutBitmapCharacter moves the
// raster position on by the width of each character, so one glRasterPos3f places the whole string.
void draw_labels(const DrawList& list, const DrawRun& run) {
    for (int i = run.first; i < run.first + run.count; ++i) {
        const DrawLabel& l = list.labels[static_cast<std::size_t>(i)];
        glColor3f(l.r, l.g, l.b);  // the raster colour is taken when the position is set
        glRasterPos3f(l.x, l.y, l.z);
        for (unsigned char c : l.text) glutBitmapCharacter(GLUT_BITMAP_HELVETICA_10, c);
    }
}

}  // namespace

void draw_list(const DrawList& list) {
    if (list.runs.empty()) return;
    // A list may hold labels only; then there is no verts[0] whose address could be taken.
    bool arrays = !list.verts.empty();
    if (arrays) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        // Position and colour are interleaved in DrawVertex, so both arrays use its size as
        // stride. GL reads this storage at each draw call, so `verts` must not grow or move before
        // the loop ends.
        glVertexPointer(3, GL_FLOAT, sizeof(DrawVertex), &list.verts[0].x);
        glColorPointer(4, GL_FLOAT, sizeof(DrawVertex), &list.verts[0].r);
    }
    for (const DrawRun& run : list.runs) {
        if (run.prim == Prim::text) {
            draw_labels(list, run);
            continue;
        }
        if (run.prim == Prim::points) glPointSize(run.size);
        // Polygon mode is GL state that outlasts the run, so fill is set just for this run and put
        // back to line below.
        if (is_filled(run.prim)) {
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            if (run.smooth) glEnable(GL_POLYGON_SMOOTH);
        }
        if (run.indexed)
            glDrawElements(mode_of(run.prim), run.count, GL_UNSIGNED_INT, list.indices.data() + run.first);
        else
            glDrawArrays(mode_of(run.prim), run.first, run.count);
        if (is_filled(run.prim)) {
            if (run.smooth) glDisable(GL_POLYGON_SMOOTH);
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        }
    }
    if (arrays) {
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
}
