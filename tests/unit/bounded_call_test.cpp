// Server calls with a time limit: a call that ends in time is joined with its results; one that does not is left
// running with what it holds, and the caller goes on at the limit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "sound/bounded_call.h"

using namespace std::chrono_literals;

TEST(BoundedCall, ACallThatEndsInTimeIsDoneWhenItReturns) {
    int result = 0;
    EXPECT_TRUE(run_bounded([&] { result = 42; }, 5s));
    EXPECT_EQ(result, 42);
}

TEST(BoundedCall, ACallThatNeverAnswersIsLeftRunningWithWhatItOwns) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto result = std::make_shared<std::atomic<int>>(0);
    auto owned = std::make_shared<int>(1);  // what only the call will hold once the caller lets go
    std::weak_ptr<int> watch = owned;
    std::promise<void> finished;
    auto done = finished.get_future();

    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(run_bounded(
        [owned, result, released, f = std::make_shared<std::promise<void>>(std::move(finished))] {
            released.wait();  // a server that does not answer until the test lets it
            result->store(6 + *owned);
            f->set_value();
        },
        50ms));
    EXPECT_GE(std::chrono::steady_clock::now() - before, 50ms);

    owned.reset();                // the caller has let go; the call still holds its state
    EXPECT_FALSE(watch.expired());
    release.set_value();
    done.wait();
    EXPECT_EQ(result->load(), 7);
}

// The calls of a group run side by side: each waits until all have started, which calls made one after another
// never would (the first would wait out the limit).
TEST(BoundedCall, AGroupRunsItsCallsSideBySide) {
    std::latch all_started(3);
    std::atomic<int> ended{0};
    std::vector<std::function<void()>> works;
    for (int i = 0; i < 3; ++i)
        works.emplace_back([&] {
            all_started.arrive_and_wait();
            ++ended;
        });
    EXPECT_TRUE(run_bounded_together(std::move(works), 60s));
    EXPECT_EQ(ended.load(), 3);
    EXPECT_TRUE(run_bounded_together({}, 60s));
}

// One call that never answers makes the group late; it runs on with what it holds.
TEST(BoundedCall, AGroupWithACallThatNeverAnswersIsLateOnce) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto ended = std::make_shared<std::atomic<int>>(0);
    std::vector<std::function<void()>> works;
    works.emplace_back([released, ended] {
        released.wait();
        ++*ended;
    });
    for (int i = 0; i < 2; ++i) works.emplace_back([ended] { ++*ended; });
    EXPECT_FALSE(run_bounded_together(std::move(works), 50ms));
    release.set_value();
    while (ended->load() != 3) std::this_thread::yield();
}
