// Structural edits: remove breakpoints or partials, split a partial in two, join two partials, extend one.
#pragma once

// Each edit checks its arguments and refuses with one console line, leaving the table and the selection
// untouched; otherwise it changes the table, moves the edited partial (or the pieces) to the end of the table and
// runs structural_refresh(). The caller only asks for a redisplay. Pick registers arrive by value:
// (partial, breakpoint) of register 1, (partial, breakpoint) of register 2, pick count.

// The refusals of the structural edits: the first words name the fault, the rest what the edit needs.
inline constexpr char kRemoveRefusal[] =
    "Unacceptable Selection for: Remove: select partials, or pick one breakpoint";
inline constexpr char kSplitRefusal[] =
    "Unacceptable Selection for: Split: pick two neighbouring breakpoints of one partial";
inline constexpr char kJoinRefusal[] = "INVALID SELECTION: Join needs two picks, the last breakpoint of one partial "
                                       "and the first of a partial that starts after it";
inline constexpr char kExtendRefusal[] = "Invalid selection: Extend needs one picked breakpoint";

// multiple == 0: removes breakpoint `point` of partial `partial` (a partial of three or fewer breakpoints goes
// as a whole when its last one is removed; the only partial of the table is never removed). Otherwise removes
// every partial holding a selected breakpoint, keeping at least one partial. Refuses invalid indices with
// kRemoveRefusal.
void remove3d(int partial, int point, int multiple);

// True when the registers name two adjacent breakpoints of one partial with a pick count of 2.
bool split_pair_ok(int p1, int b1, int p2, int b2, int count);
// Cuts the partial of register 1 between the two picked breakpoints and shapes the cut so a join can restore it.
// Refuses anything but a split pair with kSplitRefusal.
void split3d(int p1, int b1, int p2, int b2, int count);

// True when one register is the last breakpoint of its partial and the other the first breakpoint of a partial
// that starts strictly later (the join pair the Edit menu accepts).
bool join_pair_ok(int p1, int b1, int p2, int b2, int count);
// Joins the partials of the two registers, the earlier one first (register 1's on equal starts), and shapes the
// seam. Refuses with kJoinRefusal unless there are two picks on two partials and the later partial starts
// no earlier than the earlier one ends, so the joined partial stays in time order.
void join3d(int p1, int b1, int p2, int b2, int count);

// Most points extend3d appends in one call.
constexpr int kMaxExtendPoints = 100000;
// Appends `count` breakpoints at the partial's mean spacing with its last frequency, fading to -120 dB.
// Refuses an invalid partial with the two "Critical Error" lines, and a partial of fewer than two breakpoints or
// a count outside 1..kMaxExtendPoints with a line naming the problem.
void extend3d(int partial, int count);

// Takes partial p out of the table; the later partials move down one place (verbose output names each move).
// With renew the moved partials' phases are continued from their first phase.
void take_out_partial(int p, bool renew);
