// Dealing the partials of a render to its shares by what each costs to render.
#include "synth/render_deal.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <utility>

#include "synth/oscillator.h"

// Prices each partial in samples, spreads the partials over the shares, then lets workers draw
// them concurrently. deal_by_cost drops whatever partial_cost prices at 0. ShareQueues takes such
// lists and leaves them unchanged after construction, so only the packed bounds move. take serves
// a worker from the front of its own list and otherwise from the back of another, and the two ends
// meet without a partial going out twice.
std::int64_t partial_cost(const std::vector<Breakpoint>& bps, bool selected_only, double rate, std::int64_t limit) {
    const int n = static_cast<int>(bps.size());
    if (n < 2) return 0;
    const std::int64_t end = std::min(sample_index(bps[static_cast<std::size_t>(n - 1)].time * rate), limit);
    auto at = [&](int j) { return std::min(sample_index(bps[static_cast<std::size_t>(j)].time * rate), end); };
    if (!selected_only) return std::max<std::int64_t>(0, end - at(0));
    std::int64_t cost = 0;
    // A segment counts when the breakpoint that opens it is selected. With breakpoints at samples
    // 0, 100, 250 and 400, only the second selected and a limit of 200, the cost is 200 - 100 =
    // 100.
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
    // Equal costs stay in partial order, which keeps the deal repeatable.
    std::stable_sort(costs.begin(), costs.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // The share with the least cost so far (the lowest-numbered among equals) takes the next partial.
    using Load = std::pair<std::int64_t, int>;
    std::priority_queue<Load, std::vector<Load>, std::greater<Load>> least;
    for (int t = 0; t < static_cast<int>(dealt.size()); ++t) least.emplace(0, t);
    // Costs 7, 5, 4, 3 over two shares: 7 goes to share 0, 5 and 4 to share 1, 3 to share 0, for
    // loads of 10 and 9.
    for (const auto& [c, p] : costs) {
        auto [load, t] = least.top();
        least.pop();
        dealt[static_cast<std::size_t>(t)].push_back(p);
        least.emplace(load + c, t);
    }
    for (auto& d : dealt) std::sort(d.begin(), d.end());
    return dealt;
}

ShareQueues::ShareQueues(std::vector<std::vector<int>> shares) : lists_(std::move(shares)), bounds_(lists_.size()) {
    // Both ends sit in one word so that a single compare-exchange checks and moves them together;
    // apart, a front and a back taker could both claim the last partial.
    for (std::size_t t = 0; t < lists_.size(); ++t) bounds_[t].store(std::uint64_t{lists_[t].size()} << 32);
}

bool ShareQueues::take_front(std::size_t t, int& p) {
    std::uint64_t b = bounds_[t].load(std::memory_order_relaxed);
    for (;;) {
        auto front = static_cast<std::uint32_t>(b), end = static_cast<std::uint32_t>(b >> 32);
        if (front >= end) return false;
        // A failed exchange reloads b, so the emptiness test runs again on fresh bounds. Relaxed
        // order is enough because the claim publishes no data.
        if (bounds_[t].compare_exchange_weak(b, b + 1, std::memory_order_relaxed)) {
            p = lists_[t][front];
            return true;
        }
    }
}

bool ShareQueues::take_back(std::size_t t, int& p) {
    std::uint64_t b = bounds_[t].load(std::memory_order_relaxed);
    for (;;) {
        auto front = static_cast<std::uint32_t>(b), end = static_cast<std::uint32_t>(b >> 32);
        if (front >= end) return false;
        // Lowers the high half by one: front 1, end 3 becomes front 1, end 2, and the caller gets
        // entry 2.
        if (bounds_[t].compare_exchange_weak(b, b - (std::uint64_t{1} << 32), std::memory_order_relaxed)) {
            p = lists_[t][end - 1];
            return true;
        }
    }
}

bool ShareQueues::exhausted() const {
    for (const auto& b : bounds_) {
        const std::uint64_t v = b.load(std::memory_order_relaxed);
        if (static_cast<std::uint32_t>(v) < static_cast<std::uint32_t>(v >> 32)) return false;
    }
    return true;
}

int ShareQueues::take(int t) {
    int p = -1;
    if (t >= 0 && static_cast<std::size_t>(t) < lists_.size() && take_front(static_cast<std::size_t>(t), p)) return p;
    for (;;) {
        // The share with the most left; none left anywhere ends the render's partials.
        std::size_t fullest = 0;
        std::uint32_t most = 0;
        for (std::size_t v = 0; v < lists_.size(); ++v) {
            std::uint64_t b = bounds_[v].load(std::memory_order_relaxed);
            auto left = static_cast<std::uint32_t>(b >> 32) - std::min(static_cast<std::uint32_t>(b >> 32),
                                                                       static_cast<std::uint32_t>(b));
            if (left > most) {
                most = left;
                fullest = v;
            }
        }
        if (most == 0) return -1;
        // Failure means other workers emptied that share after the scan, so scan again.
        if (take_back(fullest, p)) return p;
    }
}
