// The scene builder: plot coordinates, contour colours, points and picks, axes and labels, staff, play cursors.
#include <cmath>
#include <limits>

#include "scene_fixture.h"
#include "view/scene.h"

void SceneTest::build_scene_for_test(DrawList& list) { build_scene(list, tuplet, gCamera); }

TEST_F(SceneTest, PlotCoordinatesLinearLogarithmicAndDepth) {
    two_partials();
    EXPECT_FLOAT_EQ(plot_x(1.0f), 0.5f);
    const Breakpoint& mid = parray[0][1];  // 1 s, 200 Hz, -40 dB
    EXPECT_FLOAT_EQ(plot_y(mid), 0.5f);
    logpos = 1;
    EXPECT_NEAR(plot_y(mid), 0.5f, 1e-6);  // one octave of two above 100 Hz
    EXPECT_NEAR(plot_y(parray[0][2]), 1.0f, 1e-6);

    logpos = 0;
    auto contours = verts_of(build(), Item::contours);
    ASSERT_EQ(contours.size(), 6u);  // two segments, then one
    EXPECT_FLOAT_EQ(contours[1].x, 0.5f);
    EXPECT_FLOAT_EQ(contours[1].y, 0.5f);
    EXPECT_FLOAT_EQ(contours[1].z, -0.1f);                   // (-40 - -10) / 300
    EXPECT_FLOAT_EQ(contours[2].z, contours[1].z);           // shared breakpoint, same vertex
    EXPECT_FLOAT_EQ(point_z(-40), -0.15f);                   // points use / 200
    flat = 1;
    for (const auto& v : verts_of(build(), Item::contours)) EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(point_z(-40), 0.0f);
}

TEST_F(SceneTest, ContourColourFormula) {
    maxamp = 0;
    struct Case {
        float amp;  // dB, with maxamp 0 so a = amp / 300
        Rgb expected;
    };
    const Case cases[] = {
        {0, {0.42f, 0.585f, 0.56f}},    // loudest: red and green both lit
        {-15, {0.12f, 0.52f, 0.525f}},  // a = -0.05
        {-60, {0.0f, 0.325f, 0.42f}},   // a = -0.2: red off
        {-150, {0.0f, 0.0f, 0.21f}},    // a = -0.5: only blue
        {-270, {0.0f, 0.0f, -0.07f}},   // a = -0.9: blue below 0, clamped when drawn
    };
    for (const auto& c : cases) {
        Rgb got = contour_colour(c.amp);
        EXPECT_NEAR(got.r, c.expected.r, 1e-5) << c.amp;
        EXPECT_NEAR(got.g, c.expected.g, 1e-5) << c.amp;
        EXPECT_NEAR(got.b, c.expected.b, 1e-5) << c.amp;
    }
    append_partial({bp(0, 100, 0), bp(1, 100, -60)});
    evaluate_ranges();
    auto v = verts_of(build(), Item::contours);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR(v[0].r, 0.42f, 1e-5);  // each end by its own amplitude
    EXPECT_NEAR(v[1].g, 0.325f, 1e-5);
}

// Amplitude shading: brightness linear in dB from maxamp - 90 (black) to maxamp (white); points keep their colours.
TEST_F(SceneTest, AmplitudeShadingFollowsTheLevel) {
    append_partial({bp(0, 100, -10), bp(1, 100, -55), bp(2, 100, -100), bp(3, 100, -200)});
    evaluate_ranges();  // maxamp -10
    const float expected[] = {1.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f};  // the ends of the three segments
    const DrawList plain = build();
    ashade = 1;
    const DrawList shaded = build();
    auto v = verts_of(shaded, Item::contours);
    ASSERT_EQ(v.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(v[i].r, expected[i], 1e-6) << i;
        EXPECT_EQ(v[i].g, v[i].r);
        EXPECT_EQ(v[i].b, v[i].r);
        EXPECT_EQ(v[i].x, verts_of(plain, Item::contours)[i].x);  // only the colour changes
        EXPECT_EQ(v[i].z, verts_of(plain, Item::contours)[i].z);
    }
    EXPECT_NEAR(shaded_colour(-32.5f).r, 0.75f, 1e-6);
    flat = bps = 1;
    parray[0][1].selected = 1;
    auto pts = verts_of(build(), Item::points);
    EXPECT_FLOAT_EQ(pts[0].r, 0.7f);   // purple
    EXPECT_FLOAT_EQ(pts[1].g, 0.75f);  // green
}

TEST_F(SceneTest, PointsOnlyInEditingModeAndNotWhileDragging) {
    two_partials();
    parray[1][0].selected = 1;
    parray[1][1].selected = 2;  // any value but 1 counts as unselected
    flat = 1;
    EXPECT_TRUE(runs_of(build(), Item::points).empty());
    bps = 1;
    ptsize = 3;
    DrawList list = build();
    auto pts = verts_of(list, Item::points);
    ASSERT_EQ(pts.size(), 5u);
    EXPECT_EQ(runs_of(list, Item::points)[0]->size, 3.0f);
    EXPECT_FLOAT_EQ(pts[0].r, 0.7f);  // purple
    EXPECT_FLOAT_EQ(pts[3].g, 0.75f);  // green
    EXPECT_FLOAT_EQ(pts[4].r, 0.7f);
    // Each point lies exactly on its contour's vertex.
    auto contours = verts_of(list, Item::contours);
    EXPECT_EQ(pts[1].x, contours[1].x);
    EXPECT_EQ(pts[1].y, contours[1].y);
    EXPECT_EQ(pts[4].x, contours.back().x);
    // The points come before the contours, so they win the depth test where both lie.
    EXPECT_LT(runs_of(list, Item::points)[0] - list.runs.data(), runs_of(list, Item::contours)[0] - list.runs.data());
    dragging = 1;
    EXPECT_TRUE(runs_of(build(), Item::points).empty());
    EXPECT_FALSE(runs_of(build(), Item::contours).empty());
}

TEST_F(SceneTest, PicksInYellowRegisterTwoFirst) {
    two_partials();
    flat = bps = 1;
    ptsize = 2;
    found = directSelect = 1;
    foundSubscriptions[0] = 0; foundSubscriptions[1] = 2;  // register 1
    foundSubscriptions[2] = 1; foundSubscriptions[3] = 0;  // register 2
    foundSubscriptions[4] = 2;
    DrawList list = build();
    auto picks = verts_of(list, Item::picks);
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_FLOAT_EQ(picks[0].x, 0.25f);  // register 2: 0.5 s
    EXPECT_FLOAT_EQ(picks[1].x, 1.0f);   // register 1: 2 s
    EXPECT_FLOAT_EQ(picks[1].g, 0.9f);
    EXPECT_EQ(runs_of(list, Item::picks)[0]->size, 3.0f);
    foundSubscriptions[4] = 1;
    EXPECT_EQ(verts_of(build(), Item::picks).size(), 1u);
    foundSubscriptions[0] = 7;  // a register naming no breakpoint draws nothing
    EXPECT_TRUE(verts_of(build(), Item::picks).empty());
    directSelect = 0;
    foundSubscriptions[0] = 0;
    EXPECT_TRUE(verts_of(build(), Item::picks).empty());
}

TEST_F(SceneTest, FrequencyLabelsTenthsBelowOneKilohertzWholeAbove) {
    struct Case {
        float top;  // maxfreq
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {850, {" 0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8"}},  // 0.9 lies above: labels end
        {950, {" 0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", " 1"}},
        {3500, {" 0", " 1", " 2", " 3"}},  // 3.6 kHz lies above, so no 4
    };
    for (const auto& c : cases) {
        reset_all_state();
        append_partial({bp(0, 50, -10), bp(1, c.top, -20)});
        evaluate_ranges();
        DrawList list = build();
        EXPECT_EQ(texts_of(list, Item::freq_labels), c.expected) << c.top;
    }
    // The whole-kHz label sits 0.01 above the last tenth: 0.9 kHz of 3.5 kHz.
    DrawList list = build();
    const DrawRun* run = runs_of(list, Item::freq_labels)[0];
    EXPECT_NEAR(list.labels[static_cast<std::size_t>(run->first + 1)].y, 900.0f / 3500 + 0.01f, 1e-6);
    EXPECT_NEAR(list.labels[static_cast<std::size_t>(run->first + 1)].x, -0.05f, 1e-7);
}

TEST_F(SceneTest, FrequencyLabelsOnTheLogarithmicAxisStartAtMinfreq) {
    append_partial({bp(0, 250, -10), bp(1, 800, -20)});
    evaluate_ranges();
    logpos = 1;
    DrawList list = build();
    // No "0" on the logarithmic axis; tenths from the first at or above 250 Hz, up to 0.8 kHz.
    EXPECT_EQ(texts_of(list, Item::freq_labels), (std::vector<std::string>{"0.3", "0.4", "0.5", "0.6", "0.7", "0.8"}));
    const DrawLabel& first = list.labels[static_cast<std::size_t>(runs_of(list, Item::freq_labels)[0]->first)];
    EXPECT_NEAR(first.y, std::log(300.0 / 250) / (std::log2(800.0 / 250) * 0.7000786518), 1e-6);
    // Ticks use ln 2: one per cent higher than the labels.
    auto ticks = verts_of(list, Item::freq_axis);
    bool seen = false;
    for (const auto& v : ticks)
        if (std::fabs(v.y - std::log2(300.0 / 250) / std::log2(800.0 / 250)) < 1e-6) seen = true;
    EXPECT_TRUE(seen);
    for (const auto& v : ticks) EXPECT_TRUE(v.y >= 0 && v.y <= 1) << v.y;
}

TEST_F(SceneTest, TimeLabelsEveryFifthSecondTenthBySpan) {
    struct Case {
        float end;  // s; window 450 wide, zoom 1, so the time scale is 1 / end
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {0.45f, {"0.1", "0.2", "0.3", "0.4"}},
        {4, {" 1", " 2", " 3", " 4"}},
        {20, {" 2", " 4", " 6", " 8", "10", "12", "14", "16", "18", "20"}},  // 0.05 < 0.07
        {31, {" 5", "10", "15", "20", "25", "30"}},                          // 0.032 < 0.035
    };
    for (const auto& c : cases) {
        reset_all_state();
        append_partial({bp(0, 100, -10), bp(c.end, 200, -20)});
        evaluate_ranges();
        EXPECT_EQ(texts_of(build(), Item::time_labels), c.expected) << c.end;
    }
    // Zooming in doubles the time scale: 31 s now shows every even second.
    zoom = 2;
    EXPECT_EQ(texts_of(build(), Item::time_labels)[0], " 2");
}

// Ticks and labels per second, kHz and 5 dB: up to the caps exactly as many as the range holds; past them, spaced
// by a 1, 2 or 5 times a power of ten so that the count stays under the cap and still spans the axis.
TEST_F(SceneTest, AxisTicksAndLabelsStayBoundedForAbsurdRanges) {
    struct Case {
        const char* name;
        float end, top, quiet;  // end time (s), maxfreq (Hz), minamp (dB); the start is 0 s, 1 Hz and 0 dB
        short log_axis;
        double second_step, label_step, khz_step, db_ticks;  // 0: none drawn
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"at the caps", 20000, 5000, -100, 0, 1, 5, 1, 20},
        {"just past the caps", 20001, 5000, -100, 0, 2, 10, 1, 20},
        {"a 1e8 s analysis", 1e8f, 5000, -100, 0, 5000, 25000, 1, 20},
        {"a gigahertz", 100, 1e9f, -100, 0, 1, 5, 100, 20},
        {"a gigahertz, logarithmic", 100, 1e9f, -100, 1, 1, 5, 100, 20},
        {"a billion decibels", 100, 5000, -1e9f, 0, 1, 5, 1, 20000},
        {"an endless analysis", inf, 5000, -100, 0, 0, 0, 1, 20},
    };
    for (const Case& c : cases) {
        reset_all_state();
        append_partial({bp(0, 1, 0), bp(c.end, c.top, c.quiet)});
        evaluate_ranges();
        logpos = c.log_axis;
        DrawList list = build();
        const double len = c.end;
        // Time axis: the axis line, then one tick per step; the last one within a step of the end.
        auto time_ticks = verts_of(list, Item::time_axis);
        ASSERT_GE(time_ticks.size(), 2u) << c.name;
        const std::size_t seconds = (time_ticks.size() - 2) / 2;
        EXPECT_LE(seconds, kMaxAxisTicks) << c.name;
        if (c.second_step > 0) {
            EXPECT_EQ(seconds, static_cast<std::size_t>(len / c.second_step)) << c.name;
            EXPECT_FLOAT_EQ(time_ticks[2].x, static_cast<float>(c.second_step / len)) << c.name;
            EXPECT_GT(time_ticks.back().x, 1 - c.second_step / len - 1e-6) << c.name;
        } else {
            EXPECT_EQ(seconds, 0u) << c.name;
        }
        // Time labels on the multiples of their step.
        auto time_labels = texts_of(list, Item::time_labels);
        EXPECT_LE(time_labels.size(), kMaxAxisLabels) << c.name;
        if (c.label_step > 0) {
            EXPECT_EQ(time_labels.size(), static_cast<std::size_t>(len / c.label_step)) << c.name;
            EXPECT_EQ(time_labels[0], short_label("%2d", static_cast<int>(c.label_step))) << c.name;
        } else {
            EXPECT_TRUE(time_labels.empty()) << c.name;
        }
        // Frequency axis: the tenths go once they would pass the cap; the whole kHz stay, strided if need be.
        auto freq_ticks = verts_of(list, Item::freq_axis);
        EXPECT_LE(freq_ticks.size() / 2, kMaxAxisTicks) << c.name;
        for (const auto& v : freq_ticks) EXPECT_TRUE(v.y >= 0 && v.y <= 1) << c.name;
        if (c.khz_step > 1 && !c.log_axis) {  // after the axis line and the tick at 0 Hz
            ASSERT_GE(freq_ticks.size(), 6u) << c.name;
            EXPECT_FLOAT_EQ(freq_ticks[4].y, static_cast<float>(c.khz_step * 1000 / c.top)) << c.name;
        }
        auto freq_labels = texts_of(list, Item::freq_labels);
        EXPECT_LE(freq_labels.size(), kMaxAxisLabels) << c.name;
        EXPECT_FALSE(freq_labels.empty()) << c.name;
        // Amplitude axis: the line, then the ticks, the last one at the quietest level.
        auto amp_ticks = verts_of(list, Item::amp_axis);
        EXPECT_EQ((amp_ticks.size() - 2) / 2, static_cast<std::size_t>(c.db_ticks)) << c.name;
        EXPECT_NEAR(amp_ticks.back().z, c.quiet / 300.0f, std::fabs(c.quiet / 300.0f) * 1e-5) << c.name;
        for (Item axis : {Item::time_axis, Item::freq_axis, Item::amp_axis})
            for (const auto& v : verts_of(list, axis))
                EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << c.name;
    }
}

TEST_F(SceneTest, AmplitudeAxisOnlyInThreeDimensions) {
    two_partials();  // -10 .. -70 dB: 12 ticks of 5 dB
    auto axis = verts_of(build(), Item::amp_axis);
    ASSERT_EQ(axis.size(), 2u + 2u * 12u);
    EXPECT_FLOAT_EQ(axis[1].z, -0.2f);
    EXPECT_FLOAT_EQ(axis.back().z, -0.2f);
    EXPECT_FLOAT_EQ(axis[2].y, -0.003f);
    flat = 1;
    EXPECT_TRUE(runs_of(build(), Item::amp_axis).empty());
    // With one level everywhere there are no ticks and nothing divides by zero.
    reset_all_state();
    append_partial({bp(0, 100, -10), bp(1, 200, -10)});
    evaluate_ranges();
    for (const auto& v : verts_of(build(), Item::amp_axis)) EXPECT_TRUE(std::isfinite(v.z));
}

TEST_F(SceneTest, NoAxesWithoutCoordButStaffAndCursorsStay) {
    two_partials();
    coord = 0;
    gShowStaff = 1;
    gPlayDisplay.buffer_playing = true;
    DrawList list = build();
    for (Item item : {Item::freq_labels, Item::time_labels, Item::amp_axis, Item::freq_axis, Item::time_axis})
        EXPECT_TRUE(runs_of(list, item).empty());
    EXPECT_FALSE(runs_of(list, Item::staff).empty());
    EXPECT_FALSE(runs_of(list, Item::buffer_cursor).empty());
}

TEST_F(SceneTest, StaffLinesWithinTheRange) {
    struct Case {
        float lo, hi;
        short log_axis;
        std::vector<float> heights;  // expected line heights
    };
    auto lg = [](double f, double lo, double hi) { return static_cast<float>(std::log2(f / lo) / std::log2(hi / lo)); };
    const Case cases[] = {
        // Linear, up to 300 Hz: the bass staff only.
        {50, 300, 0, {97.999f / 300, 123.471f / 300, 146.832f / 300, 174.614f / 300, 220.0f / 300}},
        // Logarithmic, 150 Hz .. 400 Hz: lines between the two, G2 B2 D3 below 150 Hz left out.
        {150, 400, 1, {lg(174.614, 150, 400), lg(220, 150, 400), lg(329.628, 150, 400), lg(391.995, 150, 400)}},
    };
    for (const auto& c : cases) {
        reset_all_state();
        append_partial({bp(0, c.lo, -10), bp(1, c.hi, -20)});
        evaluate_ranges();
        logpos = c.log_axis;
        gShowStaff = 1;
        gShowClef = 1;
        DrawList list = build();
        auto lines = verts_of(list, Item::staff);
        ASSERT_EQ(lines.size(), 2 * c.heights.size()) << c.hi;
        for (std::size_t i = 0; i < c.heights.size(); ++i) {
            EXPECT_NEAR(lines[2 * i].y, c.heights[i], 2e-4) << i;
            EXPECT_EQ(lines[2 * i].x, 0.0f);
            EXPECT_EQ(lines[2 * i + 1].x, 1.0f);
            EXPECT_FLOAT_EQ(lines[2 * i].a, 0.55f);
        }
        // Clefs only on the logarithmic axis.
        EXPECT_EQ(runs_of(list, Item::bass_clef).empty(), c.log_axis == 0);
        EXPECT_EQ(runs_of(list, Item::treble_clef).empty(), c.log_axis == 0);
    }
    gShowStaff = 0;
    EXPECT_TRUE(runs_of(build(), Item::staff).empty());
    EXPECT_TRUE(runs_of(build(), Item::treble_clef).empty());
}

// One frequency throughout leaves no log range (1 divides instead); a lowest frequency of 0 Hz leaves no
// height at all. Either way nothing drawn may lie at an infinite or undefined place.
TEST_F(SceneTest, StaffAndClefsFiniteWithoutALogRange) {
    struct Case {
        float lo, hi;
        bool clefs;
    };
    for (const Case& c : {Case{440, 440, true}, Case{0, 500, false}}) {
        reset_all_state();
        append_partial({bp(0, c.lo, -10), bp(1, c.hi, -20)});
        evaluate_ranges();
        logpos = 1;
        gShowStaff = 1;
        gShowClef = 1;
        DrawList list = build();
        for (const auto& v : list.verts) EXPECT_TRUE(std::isfinite(v.y)) << c.lo;
        EXPECT_EQ(!runs_of(list, Item::bass_clef).empty(), c.clefs) << c.lo;
        EXPECT_EQ(!runs_of(list, Item::treble_clef).empty(), c.clefs) << c.lo;
        EXPECT_TRUE(runs_of(list, Item::staff).empty()) << c.lo;
    }
}

TEST_F(SceneTest, ClefsAnchoredOnTheirLines) {
    append_partial({bp(0, 80, -10), bp(1, 1000, -20)});
    evaluate_ranges();
    DrawList list;
    const float y = 0.4f;
    bass_clef(list, 0, y);
    // The head's first grid point (0, 0) lies on the anchor, 0.02 in from the axis.
    EXPECT_FLOAT_EQ(list.verts[0].x, 0.02f);
    EXPECT_FLOAT_EQ(list.verts[0].y, y);
    EXPECT_FLOAT_EQ(list.verts[1].x, 0.02f + 0.0055f);  // (1, 1)
    EXPECT_FLOAT_EQ(list.verts[1].y, y + 0.008f);
    for (const auto& r : list.runs) EXPECT_TRUE(r.smooth);
    list.clear();
    treble_clef(list, 0, y);
    const DrawRun& foot = list.runs.back();
    EXPECT_EQ(foot.prim, Prim::polygon);
    EXPECT_FLOAT_EQ(list.verts[static_cast<std::size_t>(foot.first)].x, 0.05f + 2 * 0.0064f);  // (2, -9)
    EXPECT_FLOAT_EQ(list.verts[static_cast<std::size_t>(foot.first)].y, y - 9 * 0.008f);
}

TEST_F(SceneTest, CursorMarkSweepAndZoneRectangles) {
    two_partials();
    tuplet[0] = 0.3f;
    tuplet[1] = 0.6f;
    EXPECT_TRUE(runs_of(build(), Item::cursor_mark).empty());
    flat = bps = 1;
    selecting = 1;
    tfsquare[0] = 0.8f; tfsquare[1] = 0.2f; tfsquare[2] = 0.1f; tfsquare[3] = 0.7f;
    DrawList list = build();
    auto mark = verts_of(list, Item::cursor_mark);
    ASSERT_EQ(mark.size(), 1u);
    EXPECT_FLOAT_EQ(mark[0].x, 0.3f);
    EXPECT_EQ(runs_of(list, Item::cursor_mark)[0]->size, 4.0f);
    auto rect = verts_of(list, Item::sweep_rect);
    ASSERT_EQ(rect.size(), 4u);
    EXPECT_EQ(runs_of(list, Item::sweep_rect)[0]->prim, Prim::line_loop);
    EXPECT_FLOAT_EQ(rect[0].x, 0.8f);  // release corner first
    EXPECT_FLOAT_EQ(rect[0].y, 0.1f);
    EXPECT_FLOAT_EQ(rect[2].x, 0.2f);  // press corner
    EXPECT_FLOAT_EQ(rect[2].y, 0.7f);
    EXPECT_TRUE(runs_of(list, Item::zone_rect).empty());
    gPlayDisplay.zone_playing = true;
    ztfsquare[0] = 0.1f; ztfsquare[1] = 0.4f; ztfsquare[2] = ztfsquare[3] = -0.025f;
    list = build();
    EXPECT_EQ(verts_of(list, Item::zone_rect).size(), 4u);
    EXPECT_TRUE(runs_of(list, Item::zone_cursor).empty());  // hidden during a sweep
    selecting = 0;
    EXPECT_FALSE(runs_of(build(), Item::zone_cursor).empty());
}

TEST_F(SceneTest, PlayCursorsFromThePlayersState) {
    two_partials();
    gPlayDisplay.buffer_playing = true;
    gPlayDisplay.buffer_time = 1.5f;
    gPlayDisplay.buffer_looping = true;
    DrawList list = build();
    auto line = verts_of(list, Item::buffer_cursor);
    ASSERT_EQ(line.size(), 6u);  // the line and, in 3-D, the wall behind it
    EXPECT_FLOAT_EQ(line[0].x, 0.75f);
    EXPECT_FLOAT_EQ(line[1].y, 1.005f);
    EXPECT_FLOAT_EQ(line[4].z, -0.3f);
    EXPECT_EQ(texts_of(list, Item::buffer_loop_label), std::vector<std::string>{"L"});
    flat = 1;
    EXPECT_EQ(verts_of(build(), Item::buffer_cursor).size(), 2u);

    // The live cursor shows only strictly inside the plot; its wall only with MIDI on in 3-D.
    gPlayDisplay.liveSynth = 1;
    tfsquare[0] = 0;
    EXPECT_TRUE(runs_of(build(), Item::live_cursor).empty());
    tfsquare[0] = 0.5f;
    auto live = verts_of(build(), Item::live_cursor);
    ASSERT_EQ(live.size(), 2u);
    EXPECT_FLOAT_EQ(live[1].y, 1.0f);
    flat = 0;
    midi = 1;
    live = verts_of(build(), Item::live_cursor);
    ASSERT_EQ(live.size(), 6u);
    EXPECT_FLOAT_EQ(live[2].a, 0.75f);
}

TEST_F(SceneTest, LabelsKeepFourCharacters) {
    EXPECT_EQ(short_label("%2d", 12345), "1234");
    EXPECT_EQ(short_label("%3.1f", 0.3), "0.3");
}

TEST_F(SceneTest, PointSizeFromTheWindowDiagonal) {
    struct Case {
        int w, h;
        float zoom_factor;
        int expected;
    };
    const Case cases[] = {
        {900, 900, 1, 1},  // diagonal 2.83
        {900, 900, 2, 3},  // 5.66
        {900, 900, 3, 4},  // 8.49
        {450, 450, 3, 2},  // 4.24
        {450, 450, 1, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(point_size_for(c.w, c.h, c.zoom_factor), c.expected) << c.w << " " << c.zoom_factor;
}
