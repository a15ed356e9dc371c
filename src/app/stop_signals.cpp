#include "app/stop_signals.h"

#include <pthread.h>
#include <unistd.h>

namespace {

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

}  // namespace

StopSignals::StopSignals() {
    sigemptyset(&held_);
    sigemptyset(&ignored_);
    for (const int signal : stop_signals) {
        struct sigaction action {};
        sigaction(signal, nullptr, &action);
        sigaddset(action.sa_handler == SIG_IGN ? &ignored_ : &held_, signal);
    }
    // The ignored ones too, until keep_ignored(): in between, the library's handlers hold them.
    sigset_t all;
    sigemptyset(&all);
    for (const int signal : stop_signals) {
        sigaddset(&all, signal);
    }
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

void StopSignals::keep_ignored() const {
    for (const int signal : stop_signals) {
        if (sigismember(&ignored_, signal) == 1) {
            struct sigaction action {};
            action.sa_handler = SIG_IGN;
            sigaction(signal, &action, nullptr);  // also drops one that arrived meanwhile
        }
    }
    pthread_sigmask(SIG_UNBLOCK, &ignored_, nullptr);
}

int StopSignals::take_pending() const {
    const timespec no_wait{};
    const int signal = sigtimedwait(&held_, nullptr, &no_wait);
    return signal > 0 ? signal : 0;
}

void StopSignals::release() {
    sigset_t all;
    sigemptyset(&all);
    for (const int signal : stop_signals) {
        struct sigaction action {};
        sigaction(signal, nullptr, &action);
        if (action.sa_handler != SIG_IGN) {
            action = {};
            action.sa_handler = SIG_DFL;
            sigaction(signal, &action, nullptr);
        }
        sigaddset(&all, signal);
    }
    pthread_sigmask(SIG_UNBLOCK, &all, nullptr);
}

void StopSignals::end_by(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    // Still blocked here, so it waits; unblocking it delivers it at once.
    raise(signal);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal);
    pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
    // Every stop signal's default action ends the process; this is never reached.
    _exit(128 + signal);
}
