// Jobs handed to the user-interface thread from another thread (the session client's): kept in
// order under a lock, and run by a task of the program's wake-up (platform/system/UiThreadWake.h)
// from Qt's event loop, so that the other thread touches nothing of Qt's (whose own hand-overs
// ThreadSanitizer cannot see into).
//
// Threads: Post on any thread; the rest on the user-interface thread.
#pragma once

#include "platform/system/UiThreadWake.h"

#include <deque>
#include <functional>
#include <mutex>

class CUiJobQueue {
public:
    using Job = std::function<void()>;

    // Needs a QCoreApplication.
    CUiJobQueue();
    CUiJobQueue(const CUiJobQueue&) = delete;
    CUiJobQueue& operator=(const CUiJobQueue&) = delete;

    // False when the loop cannot be woken (no eventfd): nothing posted would run.
    static bool CanWake() { return CUiThreadWake::Instance().WakeFd() >= 0; }
    // Runs the job on the user-interface thread, from its event loop, after those posted before.
    void Post(Job job);

private:
    void RunWaiting();

    std::mutex m_mutex;
    std::deque<Job> m_jobs;
    // Last: it goes first, so that no run of the jobs is under way once the queue goes. Jobs
    // still waiting then are dropped.
    CUiThreadWake::CTask m_task{[this] { RunWaiting(); }};
};
