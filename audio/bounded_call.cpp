// Server calls with a time limit: the call runs on a thread that is joined when it ends in time and left behind
// (detached, holding its own state) when it does not.
#include "audio/bounded_call.h"

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>


namespace {

struct Completion {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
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

std::chrono::milliseconds server_call_limit() {
    double seconds = 5;
    if (const char* v = std::getenv("LUMENTROVE_AUDIO_TIMEOUT")) {
        char* end = nullptr;
        const double s = std::strtod(v, &end);
        if (end != v && s >= 0.1 && s <= 600) seconds = s;
    }
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}
