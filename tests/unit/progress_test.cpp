// The progress line of long work: its words, its silence away from a terminal, and the workers' counting.
#include "core/progress.h"

#include <thread>
#include <vector>

#include "test_support.h"

using Progress = ConsoleTest;

TEST_F(Progress, Words) {
    const struct {
        const char* label;
        ProgressUnit unit;
        std::uint64_t done, total;
        const char* text;
    } cases[] = {
        {"Rendering", ProgressUnit::percent, 45, 100, "Rendering: 45 %"},
        {"Rendering", ProgressUnit::percent, 2, 3, "Rendering: 66 %"},
        {"Rendering", ProgressUnit::percent, 7, 5, "Rendering: 100 %"},  // an estimate exceeded
        {"Rendering", ProgressUnit::percent, 0, 0, "Rendering: 100 %"},
        {"Reading", ProgressUnit::megabytes, 120'400'000, 200'000'000, "Reading: 120 of 200 MB"},
        {"Reading", ProgressUnit::megabytes, 0, 1'500'001, "Reading: 0 of 2 MB"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProgressLine::text(c.label, c.unit, c.done, c.total), c.text);
}

// Bound to anything but the terminal the console shows no line, however long the work.
TEST_F(Progress, NothingAwayFromATerminal) {
    EXPECT_FALSE(progress_wanted());
    {
        ProgressLine line("Rendering", ProgressUnit::percent, 10);
        progress_done.fetch_add(5);
    }
    EXPECT_EQ(printed(), "");
}

// Workers hand their counts over in batches; every unit arrives by the time their counters are gone.
TEST_F(Progress, CountersFromManyThreadsAddUp) {
    ProgressLine line("Rendering", ProgressUnit::percent, 1);
    EXPECT_EQ(progress_done.load(), 0u);  // a new line starts from nothing
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([] {
            ProgressCounter counter;
            for (int i = 0; i < 100000; ++i) counter.add(3);
        });
    for (auto& w : workers) w.join();
    EXPECT_EQ(progress_done.load(), 4u * 100000u * 3u);
}
