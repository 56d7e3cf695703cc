// The render's helper threads: every helper of a round works at once beside the caller, once, and later rounds are
// served by the same threads.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "synth/render_pool.h"

namespace {

struct Round {
    int ready = -1;                     // the helpers the pool woke
    std::vector<std::thread::id> ids;   // one per run of the work
    bool all_at_once = true;            // every run saw every other one arrive
};

Round run_round(int helpers) {
    Round r;
    std::mutex m;
    std::atomic<int> arrived{0};
    r.ready = run_with_helpers(helpers, [&] {
        {
            std::lock_guard lock(m);
            r.ids.push_back(std::this_thread::get_id());
        }
        arrived.fetch_add(1);
        // Waits for the others of the round, with a deadline so that a fault fails instead of hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (arrived.load() < helpers + 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        if (arrived.load() < helpers + 1) {
            std::lock_guard lock(m);
            r.all_at_once = false;
        }
    });
    return r;
}

std::set<std::thread::id> helpers_of(const Round& r) {
    std::set<std::thread::id> s(r.ids.begin(), r.ids.end());
    s.erase(std::this_thread::get_id());
    return s;
}

}  // namespace

TEST(RenderPool, HelpersWorkAtOnceOnceARoundAndAreKeptForLaterRounds) {
    std::vector<Round> rounds;
    for (int helpers : {3, 0, 6, 1, 6, 3}) {
        Round r = run_round(helpers);
        SCOPED_TRACE(helpers);
        EXPECT_EQ(r.ready, helpers);
        ASSERT_EQ(r.ids.size(), static_cast<std::size_t>(helpers + 1));
        EXPECT_TRUE(r.all_at_once);
        EXPECT_EQ(std::set<std::thread::id>(r.ids.begin(), r.ids.end()).size(), r.ids.size()) << "one run per thread";
        EXPECT_EQ(std::count(r.ids.begin(), r.ids.end(), std::this_thread::get_id()), 1) << "the caller works too";
        rounds.push_back(std::move(r));
    }
    // The second round of six is served by the threads of the first, and smaller rounds by some of them.
    const auto six = helpers_of(rounds[2]);
    EXPECT_EQ(helpers_of(rounds[4]), six);
    for (int i : {3, 5})
        for (const auto& id : helpers_of(rounds[static_cast<std::size_t>(i)])) EXPECT_TRUE(six.count(id));
}

// Work the caller finishes alone: helpers that have not begun when its run returns leave the round, and every
// later round still gets its helpers.
TEST(RenderPool, HelpersLateForWorkTheCallerFinishedLeaveItAndLaterRoundsGoOn) {
    for (int i = 0; i < 200; ++i) {
        std::atomic<int> runs{0};
        const int got = run_with_helpers(6, [&] { runs.fetch_add(1); });
        EXPECT_GE(runs.load(), 1);
        EXPECT_LE(runs.load(), got + 1);
    }
    const Round r = run_round(6);
    EXPECT_EQ(r.ids.size(), 7u);
    EXPECT_TRUE(r.all_at_once);
}
