// Merge: fuses the two selected partials that describe one sinusoid over their common stretch of time.
#pragma once

// What Merge needs, said in its refusals.
inline constexpr char kMergeNeeds[] = "Merge needs two selected partials that overlap in time";

// Merges the two partials that hold selected breakpoints. Over their common span each matched pair of
// breakpoints becomes one (mean time, phasor-sum amplitude); the longer reach of either partial is kept and one
// partial leaves the table. Prints its progress. Refuses with "Invalid selection" (a third selected partial),
// "Insufficient selection" (fewer than two), each followed by kMergeNeeds, or "Can't resolve merge" (the overlaps
// cannot be matched one to one, or the result would not be in time order), leaving the table and the selection
// untouched. Partials that start
// together without one lying inside the other are left as they are. After a change runs merge_refresh().
void merge3d();
