// The sound layer's hooks into the window system.
#include "sound/window_hooks.h"

Relaxed<int> idle_task = kIdleNone;
void (*idle_task_changed)() = nullptr;
void (*post_redisplay)() = nullptr;

void set_idle_task(IdleTask task) {
    idle_task = task;
    if (idle_task_changed) idle_task_changed();
}

void request_redisplay() {
    if (post_redisplay) post_redisplay();
}
