// Notices of the real-time threads: the console prints them with their numbers in their own types, before any
// later text of its own, and in the order each thread posted them.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/notices.h"
#include "test_support.h"

namespace {

using Notices = ConsoleTest;

TEST_F(Notices, PrintWithTheirNumbersBeforeTheConsolesNextText) {
    post_notice("fpAU:Stopped!\n");
    post_notice("INNF = %d\n", 1024);
    post_notice("l = %ld\n", 123456789012L);
    post_notice("%d\t%f\t%f\n", 3, 440.5, 0.25f);
    post_notice("Channel: %x, Message: %x\n", 0x0F, 0x9);
    con.line("Stop");
    EXPECT_EQ(printed(), "fpAU:Stopped!\nINNF = 1024\nl = 123456789012\n3\t440.500000\t0.250000\nChannel: f, Message: 9\nStop\n");
}

TEST_F(Notices, KeepEachThreadsOrder) {
    auto post = [](int who) {
        for (int i = 0; i < 500; ++i) post_notice("%d %d\n", who, i);
    };
    std::thread a(post, 1), b(post, 2);
    a.join();
    b.join();
    std::istringstream lines(printed());
    int next[3] = {0, 0, 0};
    int who = 0, i = 0, count = 0;
    while (lines >> who >> i) {
        ASSERT_TRUE(who == 1 || who == 2);
        EXPECT_EQ(i, next[who]++);
        ++count;
    }
    EXPECT_EQ(count, 1000);
}

}  // namespace
