// Plays the user-interface thread's part for a test or a benchmark that has no event loop:
// dispatches what other threads post (the engine's wake-ups) until a condition holds.
//
// Threads: the thread that dispatches posted messages (the test's own).
#pragma once

#include "platform/system/PostQueue.h"

#include <chrono>
#include <poll.h>

// Dispatches posted messages until bDone() holds, or the time is up (a loose bound, for a shared
// machine, waited out only when something never comes). False when the time ran out. Between
// checks it sleeps on the queue's wake-up at most nPollMs milliseconds, so a condition that no
// post makes true (a frame that a JACK client's cycles reach) is still seen promptly.
template <class Condition>
bool PumpPostedUntil(Condition bDone, std::chrono::steady_clock::duration timeout,
                     int nPollMs = 1) {
    const auto giveUp = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        DispatchPostedMessages();
        if (bDone())
            return true;
        if (std::chrono::steady_clock::now() >= giveUp)
            return false;
        pollfd fd{CPostQueue::Instance().WakeFd(), POLLIN, 0};
        poll(&fd, 1, nPollMs);
    }
}
