// A killed JACK client stalls the server until its timeout, for every client of the machine; a program that
// closes its streams first leaves at once. The signals are blocked in every thread and waited for by one.
#include "audio/signal_release.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

#include "audio/live_setup.h"

namespace {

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
        close_sound_for_exit();
        signal(sig, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, sig);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        raise(sig);  // the program ends by the signal, as it did before
    }).detach();
}
