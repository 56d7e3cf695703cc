// The progress line of long work: a watcher thread that draws it on the terminal.
#include "core/progress.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <system_error>

#include "core/console.h"

std::atomic<std::uint64_t> progress_done{0};

namespace {

constexpr auto kFirstShown = std::chrono::seconds(1);          // short work shows nothing
constexpr auto kRedrawn = std::chrono::milliseconds(200);      // then the line is rewritten this often

// Writes straight to the terminal, past the console's buffer: the watcher is not the console's thread.
void write_out(const std::string& s) {
    const char* p = s.data();
    std::size_t left = s.size();
    while (left > 0) {
        ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n <= 0) return;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace

bool progress_wanted() { return &con.out() == &std::cout && ::isatty(STDOUT_FILENO) == 1; }

std::string ProgressLine::text(const char* label, ProgressUnit unit, std::uint64_t done, std::uint64_t total) {
    done = std::min(done, total);
    if (unit == ProgressUnit::percent)
        return format("%s: %d %%", label, total ? static_cast<int>(done * 100 / total) : 100);
    return format("%s: %llu of %llu MB", label, static_cast<unsigned long long>(done / 1000000),
                  static_cast<unsigned long long>((total + 999999) / 1000000));
}

ProgressLine::ProgressLine(const char* label, ProgressUnit unit, std::uint64_t total)
    : label_(label), unit_(unit), total_(total) {
    progress_done.store(0, std::memory_order_relaxed);
    if (!progress_wanted()) return;
    con.flush();
    try {
        watcher_ = std::thread(&ProgressLine::watch, this);
    } catch (const std::system_error&) {
        // Without a thread the work goes on without its line.
    }
}

ProgressLine::~ProgressLine() {
    if (!watcher_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    watcher_.join();
    if (shown_) {
        std::string blank(shown_ + 2, ' ');
        blank.front() = blank.back() = '\r';
        write_out(blank);
    }
}

void ProgressLine::watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wake_.wait_for(lock, kFirstShown, [this] { return stop_; })) return;
    std::string last;
    do {
        std::string now = text(label_, unit_, progress_done.load(std::memory_order_relaxed), total_);
        if (now != last) {
            // Padded over a longer line drawn before.
            std::string line = "\r";
            line += now;
            if (shown_ > now.size()) line.append(shown_ - now.size(), ' ');
            write_out(line);
            shown_ = std::max(shown_, now.size());
            last = now;
        }
    } while (!wake_.wait_for(lock, kRedrawn, [this] { return stop_; }));
}
