// Dealing the partials of a render to its shares by what each costs, so that the render's workers finish
// together.
#pragma once

#include <atomic>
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

// The dealt shares as queues that the render's workers draw from: each worker takes its own share's partials from
// the front, and once they are gone takes those not yet started from the back of the fullest other share, so that
// a worker on a slower or busier core hands on what it has not reached. Safe from any number of threads.
class ShareQueues {
public:
    ShareQueues() = default;
    explicit ShareQueues(std::vector<std::vector<int>> shares);
    // The next partial for the worker of share t, or -1 when every share is used up.
    int take(int t);
    // Whether every share is used up: once it is, it stays so.
    bool exhausted() const;

private:
    bool take_front(std::size_t t, int& p);
    bool take_back(std::size_t t, int& p);
    std::vector<std::vector<int>> lists_;
    std::vector<std::atomic<std::uint64_t>> bounds_;  // per share: front index (low half), end index (high half)
};
