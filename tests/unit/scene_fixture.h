// A small table and clean view state for the scene, overlay and camera tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/play_display.h"
#include "core/settings.h"
#include "core/table.h"
#include "view/draw_list.h"
#include "core/selection_state.h"
#include "view/view_state.h"

// Every global back to its start-up value; the table empty.
inline void reset_all_state() {
    reset_table();
    reset_settings();
    reset_selection_state();
    reset_view_state();
    reset_play_display();
}

// Recomputes the ranges and log-frequencies the way a load does.
inline void evaluate_ranges() {
    allocate_side_arrays();
    averages(partials);
    compute_amp_range();
    recompute_times();
    recompute_all_pitch();
    refresh_logfreq();
}

inline Breakpoint bp(float t, float f, float a) { return Breakpoint{t, f, a, 0, 0, 0}; }

inline std::vector<const DrawRun*> runs_of(const DrawList& list, Item item) {
    std::vector<const DrawRun*> found_runs;
    for (const auto& r : list.runs)
        if (r.item == item) found_runs.push_back(&r);
    return found_runs;
}

// The vertices of every run of `item`, in order.
inline std::vector<DrawVertex> verts_of(const DrawList& list, Item item) {
    std::vector<DrawVertex> v;
    for (const DrawRun* r : runs_of(list, item))
        if (r->prim != Prim::text)
            for (std::int32_t i = 0; i < r->count; ++i) v.push_back(list.vertex_of(*r, i));
    return v;
}

inline std::vector<std::string> texts_of(const DrawList& list, Item item) {
    std::vector<std::string> t;
    for (const DrawRun* r : runs_of(list, item))
        if (r->prim == Prim::text)
            for (int i = r->first; i < r->first + r->count; ++i) t.push_back(list.labels[static_cast<std::size_t>(i)].text);
    return t;
}

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override { reset_all_state(); }
    void TearDown() override { reset_all_state(); }

    // Two partials over 0..2 s, 100..400 Hz, -10..-70 dB.
    void two_partials() {
        append_partial({bp(0, 100, -10), bp(1, 200, -40), bp(2, 400, -70)});
        append_partial({bp(0.5f, 300, -20), bp(1.5f, 300, -25)});
        evaluate_ranges();
    }

    DrawList build() {
        DrawList list;
        build_scene_for_test(list);
        return list;
    }
    void build_scene_for_test(DrawList& list);
};
