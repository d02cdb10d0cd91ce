// Plays the user-interface thread's part for a test or a benchmark that has no event loop: runs
// the tasks other threads wake (the engine's wake-ups) until a condition holds.
//
// Threads: the thread that runs the woken tasks (the test's own).
#pragma once

#include "platform/system/UiThreadWake.h"

#include <chrono>
#include <poll.h>

// Runs the woken tasks until bDone() holds, or the time is up (a loose bound, for a shared
// machine, waited out only when something never comes). False when the time ran out. Between
// checks it sleeps on the wake-up at most nPollMs milliseconds, so a condition that no wake makes
// true (a frame that a JACK client's cycles reach) is still seen promptly.
template <class Condition>
bool PumpUiThreadUntil(Condition bDone, std::chrono::steady_clock::duration timeout,
                       int nPollMs = 1) {
    const auto giveUp = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        CUiThreadWake::Instance().RunWoken();
        if (bDone())
            return true;
        if (std::chrono::steady_clock::now() >= giveUp)
            return false;
        pollfd fd{CUiThreadWake::Instance().WakeFd(), POLLIN, 0};
        poll(&fd, 1, nPollMs);
    }
}
