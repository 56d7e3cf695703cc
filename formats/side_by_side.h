// Pieces of a reader's work run side by side on the processor's threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

// The readers split their imports into stretches of about this many bytes of the file, read side by side.
inline std::size_t reader_stretch_bytes = std::size_t{4} << 20;

// Runs stretch(0 .. count-1), on as many threads as the processor has (the calling one among them), or on the
// calling thread alone when no thread can be started.
template <class Stretch>
inline void run_side_by_side(int count, Stretch stretch) {
    std::atomic<int> next{0};
    auto work = [&] {
        for (int s; (s = next.fetch_add(1, std::memory_order_relaxed)) < count;) stretch(s);
    };
    unsigned hw = std::thread::hardware_concurrency();
    int helpers = std::min(count, static_cast<int>(hw ? hw : 1)) - 1;
    std::vector<std::thread> threads;
    for (int h = 0; h < helpers; ++h) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (auto& t : threads) t.join();
}
