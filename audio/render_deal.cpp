// Dealing the partials of a render to its shares by what each costs to render.
#include "audio/render_deal.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <utility>

#include "audio/oscillator.h"

// Prices a partial from its breakpoint times alone, then spreads the priced partials over the
// shares with a min-heap of running loads. Times become sample indexes capped at the partial's own
// end and at the limit, and a negative span counts as zero, so no cost falls below 0. deal_by_cost
// prices each partial once and drops those that cost nothing. It needs count to be no larger than
// the table.
std::int64_t partial_cost(const std::vector<Breakpoint>& bps, bool selected_only, double rate, std::int64_t limit) {
    const int n = static_cast<int>(bps.size());
    if (n < 2) return 0;
    const std::int64_t end = std::min(sample_index(bps[static_cast<std::size_t>(n - 1)].time * rate), limit);
    auto at = [&](int j) { return std::min(sample_index(bps[static_cast<std::size_t>(j)].time * rate), end); };
    if (!selected_only) return std::max<std::int64_t>(0, end - at(0));
    std::int64_t cost = 0;
    for (int j = 0; j < n - 1; ++j)
        if (bps[static_cast<std::size_t>(j)].selected == 1) cost += std::max<std::int64_t>(0, at(j + 1) - at(j));
    return cost;
}

std::vector<std::vector<int>> deal_by_cost(const std::vector<std::vector<Breakpoint>>& table, int count,
                                           int shares, bool selected_only, double rate, std::int64_t limit) {
    std::vector<std::vector<int>> dealt(static_cast<std::size_t>(std::max(shares, 1)));
    std::vector<std::pair<std::int64_t, int>> costs;  // (cost, partial)
    for (int p = 0; p < count; ++p) {
        std::int64_t c = partial_cost(table[static_cast<std::size_t>(p)], selected_only, rate, limit);
        if (c > 0) costs.emplace_back(c, p);
    }
    // Stable, so partials of equal cost stay in ascending order and the deal is repeatable.
    std::stable_sort(costs.begin(), costs.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // The share with the least cost so far (the lowest-numbered among equals) takes the next partial.
    using Load = std::pair<std::int64_t, int>;
    std::priority_queue<Load, std::vector<Load>, std::greater<Load>> least;
    for (int t = 0; t < static_cast<int>(dealt.size()); ++t) least.emplace(0, t);
    for (const auto& [c, p] : costs) {
        // Costs 7, 5, 4, 3 over two shares: 7 goes to share 0, 5 to share 1, 4 to share 1 (now 9),
        // 3 to share 0 (now 10).
        auto [load, t] = least.top();
        least.pop();
        dealt[static_cast<std::size_t>(t)].push_back(p);
        least.emplace(load + c, t);
    }
    for (auto& d : dealt) std::sort(d.begin(), d.end());
    return dealt;
}
