// The sound layer's hooks into the window system, and the fade wait.
#include "sound/window_hooks.h"

#include <chrono>
#include <thread>

namespace {
void sleep_20ms() { std::this_thread::sleep_for(std::chrono::microseconds(20000)); }
}  // namespace

Relaxed<int> idle_task = kIdleNone;
void (*idle_task_changed)() = nullptr;
void (*post_redisplay)() = nullptr;
void (*fade_wait)() = sleep_20ms;

void set_idle_task(IdleTask task) {
    idle_task = task;
    if (idle_task_changed) idle_task_changed();
}

void request_redisplay() {
    if (post_redisplay) post_redisplay();
}
