// Server calls with a time limit: the call runs on a thread that is joined when it ends in time and left behind
// (detached, holding its own state) when it does not.
#include "sound/bounded_call.h"

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>


namespace {

struct Completion {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
};

// How many of a group of calls have finished.
struct GroupCompletion {
    std::mutex m;
    std::condition_variable cv;
    std::size_t done = 0;
};

}  // namespace

bool run_bounded(std::function<void()> work, std::chrono::milliseconds limit) {
    auto c = std::make_shared<Completion>();
    std::thread t([c, w = std::move(work)]() mutable {
        w();
        w = nullptr;  // what the work holds goes here, on its own thread
        std::lock_guard<std::mutex> lock(c->m);
        c->done = true;
        c->cv.notify_all();
    });
    bool in_time;
    {
        std::unique_lock<std::mutex> lock(c->m);
        in_time = c->cv.wait_for(lock, limit, [&] { return c->done; });
    }
    if (in_time)
        t.join();
    else
        t.detach();
    return in_time;
}

bool run_bounded_together(std::vector<std::function<void()>> works, std::chrono::milliseconds limit) {
    auto c = std::make_shared<GroupCompletion>();
    const std::size_t count = works.size();
    std::vector<std::thread> threads;
    threads.reserve(count);
    for (auto& work : works) {
        auto finish = [c] {
            std::lock_guard<std::mutex> lock(c->m);
            ++c->done;
            c->cv.notify_all();
        };
        auto w = std::make_shared<std::function<void()>>(std::move(work));
        try {
            threads.emplace_back([finish, w] {
                (*w)();
                *w = nullptr;  // what the work holds goes here, on its own thread
                finish();
            });
        } catch (const std::system_error&) {
            // No thread to spare: this call runs here, before the wait for the others begins.
            (*w)();
            *w = nullptr;
            finish();
        }
    }
    bool in_time;
    {
        std::unique_lock<std::mutex> lock(c->m);
        in_time = c->cv.wait_for(lock, limit, [&] { return c->done == count; });
    }
    for (auto& t : threads) {
        if (in_time) t.join();
        else t.detach();  // a thread of a finished call ends by itself; a late one keeps what it holds
    }
    return in_time;
}

std::chrono::milliseconds server_call_limit() {
    double seconds = 5;
    if (const char* v = std::getenv("LUMENTROVE_AUDIO_TIMEOUT")) {
        char* end = nullptr;
        const double s = std::strtod(v, &end);
        if (end != v && s >= 0.1 && s <= 600) seconds = s;
    }
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}
