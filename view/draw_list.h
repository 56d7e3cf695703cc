// A draw list: coloured vertices, label strings and the primitive runs that draw them, in drawing order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DrawVertex {
    float x, y, z;     // plot coordinates (window pixels, y downwards, in the overlay)
    float r, g, b, a;  // colour; components above 1 saturate when drawn

    // Left unset, so that a list can be grown by a million vertices and filled in place without a zeroing pass.
    DrawVertex() {}
    DrawVertex(float x_, float y_, float z_, float r_, float g_, float b_, float a_)
        : x(x_), y(y_), z(z_), r(r_), g(g_), b(b_), a(a_) {}
};

enum class Prim : std::uint8_t { points, lines, line_loop, triangles, quads, polygon, text };

// What a run shows, so that tests and the drawing layer can find it.
enum class Item : std::uint8_t {
    freq_labels, time_labels, amp_axis, freq_axis, time_axis,   // axes and labels
    picks, points, contours, cursor_mark, sweep_rect, zone_rect,
    staff, bass_clef, treble_clef,
    live_cursor, buffer_cursor, buffer_loop_label, zone_cursor,  // play cursors
    info, method_line, gain_line, help, live_label, midi_frame,  // overlay
    answer_wait, answer_line, console_panel, console_lines,  // a waiting dialogue and the console panel
};

struct DrawLabel {
    float x, y, z;     // raster position
    float r, g, b;
    std::string text;  // drawn character by character in the 10-point Helvetica bitmap font
};

// A run draws vertices [first, first + count) with its primitive, or labels [first, first + count) for text.
// An indexed run draws the vertices named by indices [first, first + count) instead: the contours share each
// breakpoint's vertex between the segment it ends and the one it starts.
struct DrawRun {
    Prim prim;
    Item item;
    std::int32_t first;
    std::int32_t count;
    float size = 1;        // point size (pixels) of a points run
    bool smooth = false;   // polygon smoothing (the clef glyphs)
    bool indexed = false;  // first and count refer to `indices`
};

struct DrawList {
    std::vector<DrawVertex> verts;
    std::vector<DrawLabel> labels;
    std::vector<std::uint32_t> indices;
    std::vector<DrawRun> runs;

    // Empties the list and keeps its storage, so a frame reuses the last frame's buffers.
    void clear() {
        verts.clear();
        labels.clear();
        indices.clear();
        runs.clear();
    }
    // Opens a run of `prim` at the current end of the vertex (or label) array.
    void begin(Prim prim, Item item, float size = 1, bool smooth = false) {
        std::int32_t at = static_cast<std::int32_t>(prim == Prim::text ? labels.size() : verts.size());
        runs.push_back(DrawRun{prim, item, at, 0, size, smooth});
    }
    // Closes the open run with everything added since begin; drops it when it is empty.
    void end() {
        DrawRun& run = runs.back();
        std::int32_t now = static_cast<std::int32_t>(run.prim == Prim::text ? labels.size()
                                                     : run.indexed          ? indices.size()
                                                                            : verts.size());
        run.count = now - run.first;
        if (run.count == 0) runs.pop_back();
    }
    void vertex(float x, float y, float z, float r, float g, float b, float a = 1) {
        verts.push_back(DrawVertex{x, y, z, r, g, b, a});
    }
    // Opens an indexed run at the current end of the index array.
    void begin_indexed(Prim prim, Item item) {
        runs.push_back(DrawRun{prim, item, static_cast<std::int32_t>(indices.size()), 0, 1, false, true});
    }
    // The vertex an indexed run's i-th index names.
    const DrawVertex& vertex_of(const DrawRun& run, std::int32_t i) const {
        return run.indexed ? verts[indices[static_cast<std::size_t>(run.first + i)]]
                           : verts[static_cast<std::size_t>(run.first + i)];
    }
    void label(float x, float y, float z, float r, float g, float b, std::string text) {
        labels.push_back(DrawLabel{x, y, z, r, g, b, std::move(text)});
    }
};
