// Jobs handed to the user-interface thread from another thread (the session client's): kept in
// order under a lock, and Qt's event loop woken through an eventfd it watches, so that the other
// thread touches nothing of Qt's (whose own hand-overs ThreadSanitizer cannot see into).
//
// Threads: Post on any thread; the rest on the user-interface thread.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QSocketNotifier;

class CUiJobQueue {
public:
    using Job = std::function<void()>;

    // Needs a QCoreApplication.
    CUiJobQueue();
    // Jobs still waiting are dropped; nothing may post any more.
    ~CUiJobQueue();
    CUiJobQueue(const CUiJobQueue&) = delete;
    CUiJobQueue& operator=(const CUiJobQueue&) = delete;

    // False when the loop cannot be woken (no eventfd): nothing posted would run.
    bool CanWake() const { return m_nWakeFd >= 0; }
    // Runs the job on the user-interface thread, from its event loop, after those posted before.
    void Post(Job job);

private:
    void RunWaiting();

    std::mutex m_mutex;
    std::deque<Job> m_jobs;
    int m_nWakeFd;
    std::unique_ptr<QSocketNotifier> m_pNotifier;
};
