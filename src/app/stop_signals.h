#pragma once

#include <signal.h>

// Ctrl+C, kill, a closed terminal and logging out (SIGINT, SIGTERM, SIGHUP, SIGQUIT) end the run
// the way Esc does: between frames, with the usual shut-down, after which the process ends by
// the signal so that its parent sees what happened (130 after Ctrl+C, 143 after kill).
//
// The library's own handlers shut it down from inside the signal, which interrupts the frame
// loop mid-draw and deadlocks or aborts. So the signals are blocked instead and taken between
// frames. The library's threads block them all already, so the main thread is the only one that
// could have received them; blocking them there leaves each one pending until the frame loop
// asks.
class StopSignals {
public:
    // Blocks the stop signals in the calling thread and remembers which of them the program's
    // parent left ignored (a background job of a script starts with SIGINT and SIGQUIT ignored).
    // Construct it before the library starts, so that every thread the library starts inherits
    // the mask.
    StopSignals();

    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The library installs its handlers over ignored signals too: put those back to ignored,
    // and unblock them. Call it once the library has started.
    void keep_ignored() const;

    // A stop signal that has arrived, taken off the pending set; 0 if none has.
    int take_pending() const;

    // Hands the stop signals back to their default handling (those ignored stay ignored) and
    // unblocks them, for a process that is about to end without a frame loop to take them: a
    // failed start-up waiting on its message, and the message window it starts, must still
    // yield to Ctrl+C or kill.
    static void release();

    // Ends the process by the signal, with its default disposition, as if the program had never
    // held it back.
    [[noreturn]] static void end_by(int signal);

private:
    sigset_t held_;     // default handling at start: blocked and taken by the frame loop
    sigset_t ignored_;  // ignored at start: they stay ignored
};
