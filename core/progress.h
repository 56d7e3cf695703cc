// A console line that shows how far long work has come ("Rendering: 45 %", "Reading: 120 of 200 MB"). It appears
// only when the console writes to a terminal and the work has lasted more than a second, is rewritten in place
// while the work goes on, and is cleared when it ends; short work and output to a pipe or file look as before.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// Work done so far towards the line in force, in the line's units; any thread adds to it.
extern std::atomic<std::uint64_t> progress_done;

enum class ProgressUnit {
    percent,    // "<label>: 45 %"
    megabytes,  // "<label>: 120 of 200 MB" (units are bytes)
};

// Whether a progress line would be shown at all: the console writes to standard output, which is a terminal.
bool progress_wanted();

// One piece of long work, from construction to destruction, on the thread that prints the console (which must
// print nothing else meanwhile). A watcher thread draws the line; nothing is drawn when progress_wanted() is
// false or the work ends within a second.
class ProgressLine {
public:
    ProgressLine(const char* label, ProgressUnit unit, std::uint64_t total);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // The line's text when `done` of `total` units are done.
    static std::string text(const char* label, ProgressUnit unit, std::uint64_t done, std::uint64_t total);

private:
    void watch();

    const char* label_;
    ProgressUnit unit_;
    std::uint64_t total_;
    std::size_t shown_ = 0;  // length of the line on the terminal, 0 when none is
    bool stop_ = false;      // guarded by mutex_
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread watcher_;
};

// Counts work in a worker's loop and hands it to progress_done in batches, so that busy threads rarely touch the
// shared counter; the rest is handed over when it goes out of scope.
class ProgressCounter {
public:
    ~ProgressCounter() { flush(); }
    void add(std::uint64_t n) {
        pending_ += n;
        if (pending_ >= kBatch) flush();
    }
    void flush() {
        if (pending_) progress_done.fetch_add(pending_, std::memory_order_relaxed);
        pending_ = 0;
    }

private:
    static constexpr std::uint64_t kBatch = 1u << 16;
    std::uint64_t pending_ = 0;
};
