// A killed JACK client stalls the server until its timeout, for every client of the machine; a program that
// closes its streams first leaves at once. The signals are blocked in every thread and waited for by one.
#include "live/signal_release.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "live/live_setup.h"
#include "core/document_state.h"

namespace {

std::atomic<bool> gWaitsForWindow{false};  // relaxed: an independent flag
std::atomic<bool> gWaiting{false};         // a signal waits for the window thread
std::mutex gReleaseLock;
std::condition_variable gReleased;
bool gReleasedFlag = false;  // under gReleaseLock

// The window thread's turn before the end, when it asked for one; a window thread that does not come (held in a
// long command) is waited for at most the limit.
void wait_for_window() {
    if (!gWaitsForWindow.load(std::memory_order_relaxed) || !table_has_unsaved_changes()) return;
    gWaiting.store(true, std::memory_order_release);
    std::unique_lock<std::mutex> lock(gReleaseLock);
    gReleased.wait_for(lock, std::chrono::seconds(kSignalWaitSeconds), [] { return gReleasedFlag; });
}

sigset_t ending_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, s);
    return set;
}

}  // namespace

void start_signal_release() {
    static bool started = false;
    if (started) return;
    started = true;
    sigset_t set = ending_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);  // inherited by every thread started after this
    std::thread([set] {
        int sig = 0;
        if (sigwait(&set, &sig) != 0) return;
        wait_for_window();
        close_sound_for_exit();
        signal(sig, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, sig);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        raise(sig);  // the program ends by the signal, as it did before
    }).detach();
}

void set_signal_waits_for_window(bool on) { gWaitsForWindow.store(on, std::memory_order_relaxed); }

bool ending_signal_waiting() { return gWaiting.load(std::memory_order_acquire); }

void release_ending_signal() {
    std::lock_guard<std::mutex> lock(gReleaseLock);
    gReleasedFlag = true;
    gReleased.notify_all();
}
