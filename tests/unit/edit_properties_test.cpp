// Random small tables under random selection commands and edits with arbitrary picks and flags: the table stays
// sound (no NaN, times ascending, counts and side arrays in step), the counts change only as each edit says, and
// outside the flat view every partial keeps its own partial flag and the picks keep naming their breakpoints.
#include <gtest/gtest.h>

#include <random>

#include "core/ratio.h"
#include "edit/generators.h"
#include "edit/level_pitch_time.h"
#include "edit/merge.h"
#include "edit/pick.h"
#include "edit/scaling.h"
#include "edit/selection.h"
#include "edit/structural.h"
#include "edit/transform_support.h"
#include "input/dialogue.h"
#include "edit_fixture.h"

namespace {

struct Properties : TableTest {
    std::mt19937 rng{20261218};

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    float real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

    void random_table() {
        reset_table();
        reset_selection_state();
        std::vector<std::vector<Breakpoint>> ps(static_cast<std::size_t>(pick(1, 6)));
        for (auto& p : ps) {
            float t = real(0, 2);
            float f = real(50, 5000);
            for (int j = pick(1, 8); j > 0; --j) {
                Breakpoint b = bp(t, f * real(0.9f, 1.1f), real(-100, 0), real(0, 6.28f));
                b.selected = static_cast<std::uint16_t>(pick(0, 3) == 0 ? pick(0, 2) : 0);
                p.push_back(b);
                t += pick(0, 5) == 0 ? 0 : real(0.001f, 0.2f);  // equal times now and then
            }
        }
        load(ps);
        flat = pick(0, 1);
        bps = static_cast<std::int16_t>(pick(0, 1));
        logpos = static_cast<std::int16_t>(pick(0, 1));
        for (int& r : foundSubscriptions) r = pick(-2, 8);
        foundSubscriptions[4] = pick(0, 3);
    }

    // Per partial: nothing, the whole partial, or random flags (0, 1 and now and then 2); a breakpoint at 0 Hz
    // now and then.
    void random_selection() {
        for (auto& p : parray) {
            int how = pick(0, 2);
            for (auto& b : p) {
                b.selected = static_cast<std::uint16_t>(how == 0 ? 0 : how == 1 ? 1 : pick(0, 5) == 0 ? 2 : pick(0, 3) > 0);
                if (pick(0, 40) == 0) b.freq = 0;
            }
        }
    }

    // Picks on random breakpoints most of the time, arbitrary values otherwise.
    void random_picks() {
        for (int r = 0; r < 2; ++r) {
            int p = pick(0, partials - 1);
            bool real_pick = pick(0, 3) > 0;
            foundSubscriptions[2 * r] = real_pick ? p : pick(-2, 8);
            foundSubscriptions[2 * r + 1] = real_pick ? pick(0, npoints[p] - 1) : pick(-2, 8);
        }
        foundSubscriptions[4] = pick(0, 3);
    }

    static bool names_a_breakpoint(int p, int b) { return p >= 0 && p < partials && b >= 0 && b < npoints[p]; }

    static long long total_points() {
        long long n = 0;
        for (const auto& p : parray) n += static_cast<long long>(p.size());
        return n;
    }
};

TEST_F(Properties, SelectionCommandsChangeOnlyFlagsAndPicks) {
    void (*commands[])() = {select_left,      select_right,     select_partials, select_all, select_inverted,
                            select_p_inverted, select_vertical, select_remainder, select_trailer, oneMoreL,
                            oneLessL,          oneMoreR,        oneLessR,         select_none};
    for (int round = 0; round < 300; ++round) {
        random_table();
        auto shape = npoints;
        for (int step = 0; step < 12; ++step) {
            switch (pick(0, 5)) {
                case 0: findBreakpoints(real(-0.2f, 1.2f), real(-0.2f, 1.2f), real(-0.2f, 1.2f), real(-0.2f, 1.2f)); break;
                case 1: deselectBreakpoints(real(-0.2f, 1.2f), real(-0.2f, 1.2f), real(0, 1), real(0, 1)); break;
                case 2: cycleSelection(pick(0, 1) ? 1 : -1); break;
                case 3: pick(0, 1) ? chooseSingle_left(pick(0, 2)) : chooseSingle_right(pick(0, 2)); break;
                default: commands[pick(0, 13)]();
            }
            ASSERT_STREQ(check_table(), "") << "round " << round;
            ASSERT_EQ(npoints, shape) << "round " << round;
            ASSERT_LE(foundSubscriptions[4], 3);
        }
        out.str("");
    }
}

// What the partials and picks were before an edit: each partial is tagged by its xarray index, which every
// edit carries along with the partial's flag.
struct Before {
    std::vector<std::uint16_t> flag;      // by tag
    int pair[2] = {-1, -1};               // the tags a join or merge may make one partial of
    int pick_tag[2] = {-1, -1};           // by register, when it named a breakpoint: its partial's tag
    float pick_time[2] = {0, 0};          // and its time
};

TEST_F(Properties, EditsKeepTheTableSoundAndTheFlagsWithTheirPartials) {
    for (int round = 0; round < 400; ++round) {
        random_table();
        for (int step = 0; step < 8; ++step) {
            Before was;
            for (int i = 0; i < partials; ++i) {
                xarray[i] = XEntry{i, 0};
                peval[i].selected = static_cast<std::uint16_t>(pick(0, 1));
                was.flag.push_back(peval[i].selected);
            }
            random_picks();
            for (int r = 0; r < 2; ++r) {
                int p = foundSubscriptions[2 * r], b = foundSubscriptions[2 * r + 1];
                if (!names_a_breakpoint(p, b)) continue;
                was.pick_tag[r] = p;
                was.pick_time[r] = parray[p][b].time;
            }
            int before = partials;
            long long points = total_points();
            int p1 = pick(-1, partials), b1 = pick(-1, 8), p2 = pick(-1, partials), b2 = pick(-1, 8);
            int op = pick(0, 6);
            switch (op) {
                case 0: remove3d(p1, b1, 0); break;
                case 1: remove3d(p1, b1, 1); break;
                case 2:
                    // A real split pair half of the time.
                    if (pick(0, 1) && p1 >= 0 && p1 < partials && npoints[p1] >= 2) {
                        b1 = pick(1, npoints[p1] - 1);
                        split3d(p1, b1, p1, b1 - 1, 2);
                    } else {
                        split3d(p1, b1, p2, b2, pick(0, 3));
                    }
                    break;
                case 3:
                    // A pair that can be joined half of the time, when the table has one.
                    if (pick(0, 1))
                        for (int a = 0; a < partials; ++a)
                            for (int c = 0; c < partials; ++c)
                                if (parray[c][0].time > parray[a].back().time) p1 = a, p2 = c;
                    was.pair[0] = p1, was.pair[1] = p2;
                    join3d(p1, b1, p2, b2, pick(0, 3));
                    break;
                case 4: extend3d(p1, pick(-1, 4)); break;
                case 5:
                    // Two marked partials most of the time, any flags otherwise.
                    for (auto& p : parray)
                        for (auto& b : p) b.selected = pick(0, 4) == 0;
                    if (pick(0, 3) && partials >= 2) {
                        for (auto& p : parray)
                            for (auto& b : p) b.selected = 0;
                        p1 = pick(0, partials - 1);
                        p2 = (p1 + pick(1, partials - 1)) % partials;
                        parray[p1][0].selected = parray[p2][0].selected = 1;
                    }
                    // The two highest-indexed partials holding a selected breakpoint are the ones merged.
                    for (int i = partials - 1, k = 0; i >= 0 && k < 2; --i)
                        for (const auto& b : parray[i])
                            if (b.selected == 1) {
                                was.pair[k++] = i;
                                break;
                            }
                    merge3d();
                    break;
                default:
                    // A split joined back at once.
                    p1 = pick(0, partials - 1);
                    if (npoints[p1] >= 2) {
                        b1 = pick(1, npoints[p1] - 1);
                        split3d(p1, b1, p1, b1 - 1, 2);
                        // Register 1 on the earlier piece, which then leads even when both start together.
                        join3d(partials - 2, npoints[partials - 2] - 1, partials - 1, 0, 2);
                    }
            }
            ASSERT_STREQ(check_table(), "") << "round " << round << " op " << op;
            ASSERT_GE(partials, 1);
            long long now = total_points();
            switch (op) {
                case 0: EXPECT_TRUE(partials == before ? now == points - 1 || now == points : partials == before - 1); break;
                case 1: EXPECT_LE(partials, before); break;
                case 2: EXPECT_TRUE(partials == before || partials == before + 1); EXPECT_EQ(now, points); break;
                case 3: EXPECT_TRUE(partials == before || partials == before - 1); EXPECT_EQ(now, points); break;
                case 4: EXPECT_EQ(partials, before); EXPECT_GE(now, points); break;
                case 5: EXPECT_TRUE(partials == before || partials == before - 1); EXPECT_LE(now, points); break;
                default: EXPECT_EQ(partials, before); EXPECT_EQ(now, points);
            }
            if (flat) continue;  // there every edit clears the selection
            // A partial made of two is selected when either was; any other partial (split pieces included)
            // has the flag of the partial it came from, and a removed partial's flag lands nowhere.
            std::vector<char> present(static_cast<std::size_t>(before), 0);
            for (int i = 0; i < partials; ++i) {
                int tag = xarray[i].index;
                ASSERT_TRUE(tag >= 0 && tag < before) << "round " << round << " op " << op;
                present[static_cast<std::size_t>(tag)] = 1;
            }
            for (int i = 0; i < partials; ++i) {
                int tag = xarray[i].index;
                std::uint16_t expect = was.flag[static_cast<std::size_t>(tag)];
                for (int k = 0; k < 2; ++k) {
                    int other = was.pair[1 - k];
                    if (tag == was.pair[k] && other >= 0 && other < before && !present[static_cast<std::size_t>(other)])
                        expect = expect == 1 || was.flag[static_cast<std::size_t>(other)] == 1;
                }
                EXPECT_EQ(peval[i].selected, expect) << "round " << round << " op " << op << " partial " << i;
            }
            for (std::size_t i = static_cast<std::size_t>(partials); i < peval.size(); ++i)
                ASSERT_EQ(peval[i].selected, 0) << "round " << round << " op " << op << " spare " << i;
            // A pick is emptied with its breakpoint or still names it, in the partial it went into (a merge rewrites
            // the times it merges).
            for (int r = 0; r < 2; ++r) {
                int p = foundSubscriptions[2 * r], b = foundSubscriptions[2 * r + 1];
                if (was.pick_tag[r] < 0 || p < 0) continue;
                ASSERT_TRUE(names_a_breakpoint(p, b)) << "round " << round << " op " << op << " register " << r;
                int tag = xarray[p].index, from = was.pick_tag[r];
                bool joined =
                    (tag == was.pair[0] && from == was.pair[1]) || (tag == was.pair[1] && from == was.pair[0]);
                EXPECT_TRUE(tag == from || (joined && !present[static_cast<std::size_t>(from)]))
                    << "round " << round << " op " << op << " register " << r;
                if (op != 5) {
                    EXPECT_EQ(parray[p][b].time, was.pick_time[r]) << "round " << round << " op " << op;
                }
            }
        }
        out.str("");
    }
}

TEST_F(Properties, TransformsGeneratorsAndPicksKeepTheTableSound) {
    const char* replicas[] = {"-1", "0", "0.0", "0.5", "3", "x"};
    const char* lines[] = {"2 3 q\n", "3/2 2\n", "etP5 -etP8 b\n", "1 1 e\n", "0.5 2 r", "\n", "4 4 4 c\n"};
    const char* picks[] = {"size < 4", "size > 2", "start < 1", "start 0.2 1.5", "endt > 1", "odd", "-c"};
    for (int round = 0; round < 400; ++round) {
        random_table();
        for (int step = 0; step < 8; ++step) {
            random_selection();
            int before = partials;
            long long points = total_points();
            long long runs = static_cast<long long>(source_runs(3).size());
            long long per_run = -1;  // new partials per source run; -1 where the table's shape must not change
            int op = pick(0, 17);
            switch (op) {
                case 0: fade(pick(0, 1)); compute_amp_range(); recompute_all_phase(); break;
                case 1: gain(real(-30, 30)); compute_amp_range(); break;
                case 2: pitch(string2ratio(format("%f", real(0.2f, 4.5f)))); pitch_refresh(); break;
                case 3: va_pitch(string2ratio(format("%f", real(0.2f, 4.5f)))); pitch_refresh(); break;
                case 4: timesh(real(-1.5f, 1.5f)); recompute_all_phase(); break;
                case 5:
                    newscale(real(-3, 3), real(-2, 3), real(-2, 2));
                    recompute_all_pitch();
                    refresh_logfreq();
                    time_refresh();
                    break;
                case 6: mirror3d(real(0, 6000)); pitch_refresh(); break;
                case 7: mirror_pitch(real(0, 6000)); pitch_refresh(); break;
                case 8: retro(); time_refresh(); break;
                case 9: reverse(); time_refresh(); break;
                case 10: replicate_selections(replicas[pick(0, 5)]); per_run = 1; break;
                case 11: {
                    int l = pick(0, 6);
                    arbitrary_partials(lines[l]);
                    per_run = std::vector<int>{2, 2, 2, 0, 2, 0, 1}[static_cast<std::size_t>(l)];
                    break;
                }
                case 12:
                    artificial_harmonics(pick(-1, 25), "aeopx"[pick(0, 4)], pick(-1, 40), "bcelqrz"[pick(0, 6)]);
                    per_run = 0;  // refused or not: checked below by shape only
                    break;
                default:
                    type(picks[pick(0, 6)]);
                    ::pick();
            }
            ASSERT_STREQ(check_table(), "") << "round " << round << " op " << op;
            if (per_run < 0) {
                EXPECT_EQ(partials, before) << "round " << round << " op " << op;
                EXPECT_EQ(total_points(), points) << "round " << round << " op " << op;
            } else if (op == 12) {
                EXPECT_EQ((partials - before) % std::max(runs, 1LL), 0) << "round " << round;
            } else {
                EXPECT_TRUE(partials == before || partials == before + runs * per_run) << "round " << round << " op " << op;
            }
            for (int i = before; i < partials; ++i) {
                EXPECT_GE(npoints[i], 3);
                EXPECT_EQ(peval[i].selected, 0);
            }
        }
        out.str("");
    }
}

}  // namespace
