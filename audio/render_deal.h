// Dealing the partials of a render to its shares by what each costs, so that the render's workers finish
// together.
#pragma once

#include <cstdint>
#include <vector>

#include "core/table.h"

// The oscillator-samples a partial costs to render below `limit`: the samples of its segments (selected_only:
// of its selected runs, fades included). 0 for a partial that adds nothing.
std::int64_t partial_cost(const std::vector<Breakpoint>& bps, bool selected_only, double rate, std::int64_t limit);
// Deals the partials 0 .. count-1 that cost anything into `shares` lists of even cost (the costliest first, each
// to the share with the least so far), each list in ascending order. The same table gives the same lists.
std::vector<std::vector<int>> deal_by_cost(const std::vector<std::vector<Breakpoint>>& table, int count,
                                           int shares, bool selected_only, double rate, std::int64_t limit);
