// The render's helper threads, kept between renders.
#include "synth/render_pool.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

class HelperPool {
public:
    ~HelperPool() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }

    int run(int helpers, const std::function<void()>& work) {
        std::unique_lock lock(mutex_);
        while (static_cast<int>(threads_.size()) < helpers) {
            try {
                const int index = static_cast<int>(threads_.size());
                threads_.emplace_back([this, index] { serve(index); });
            } catch (const std::system_error&) {
                break;  // the helpers there are share the work
            }
        }
        const int count = std::min(helpers, static_cast<int>(threads_.size()));
        work_ = &work;
        wanted_ = count;
        started_ = finished_ = 0;
        open_ = true;
        ++generation_;
        lock.unlock();
        if (count > 0) wake_.notify_all();
        // The helpers run `work` until they are done with it, however the caller's share ends.
        std::exception_ptr failed;
        try {
            work();
        } catch (...) {
            failed = std::current_exception();
        }
        lock.lock();
        // A helper not yet woken (its core may be slow to wake, or busy) leaves the round: the work is done.
        open_ = false;
        done_.wait(lock, [&] { return finished_ == started_; });
        work_ = nullptr;
        if (failed) std::rethrow_exception(failed);
        return count;
    }

private:
    // Helper `index`: each round it is wanted in, the round's work once.
    void serve(int index) {
        std::uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_) return;
            seen = generation_;
            if (index >= wanted_ || !open_) continue;
            ++started_;
            const std::function<void()>* work = work_;
            lock.unlock();
            (*work)();
            lock.lock();
            if (++finished_ == started_ && !open_) done_.notify_one();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> threads_;
    const std::function<void()>* work_ = nullptr;  // the round's work, while one runs
    std::uint64_t generation_ = 0;                  // rounds so far
    int wanted_ = 0;                                // helpers 0 .. wanted_-1 take part in the round
    bool open_ = false;                             // helpers may still join the round
    int started_ = 0, finished_ = 0;                // helpers that joined it, and of those the ones done
    bool stop_ = false;
};

}  // namespace

int run_with_helpers(int helpers, const std::function<void()>& work) {
    static HelperPool pool;
    return pool.run(helpers, work);
}
