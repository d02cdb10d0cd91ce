/*
 * Callers append jobs under the mutex and get a ticket, the number of jobs queued so far. The
 * worker takes jobs from the front and raises m_nDone after each, so a ticket has run once m_nDone
 * reaches it: with two done and one running, a new job gets ticket 4 and waits for m_nDone to be
 * 4.
 */
#include "platform/system/BoundedWorker.h"

#include <utility>

CBoundedWorker::CBoundedWorker() : m_thread([this] { Work(); }) {}

CBoundedWorker::~CBoundedWorker() {
    {
        std::lock_guard lock(m_mutex);
        m_bEnd = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

std::uint64_t CBoundedWorker::Queue(Job job) {
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
    return ++m_nQueued;
}

bool CBoundedWorker::Run(Job job, std::chrono::milliseconds limit) {
    const std::uint64_t nTicket = Queue(std::move(job));
    m_wake.notify_one();
    std::unique_lock lock(m_mutex);
    // The job stays queued even when this returns false.
    if (IsBehindLocked(limit))
        return false;
    return m_done.wait_for(lock, limit, [&] { return m_nDone >= nTicket; });
}

// Must not be called from a job: the worker would wait for a count only it can raise.
void CBoundedWorker::RunToEnd(Job job) {
    const std::uint64_t nTicket = Queue(std::move(job));
    m_wake.notify_one();
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [&] { return m_nDone >= nTicket; });
}

void CBoundedWorker::Post(Job job) {
    Queue(std::move(job));
    m_wake.notify_one();
}

bool CBoundedWorker::IsBehind(std::chrono::milliseconds limit) const {
    std::lock_guard lock(m_mutex);
    return IsBehindLocked(limit);
}

bool CBoundedWorker::IsBehindLocked(std::chrono::milliseconds limit) const {
    return m_bRunning && Clock::now() - m_runningSince > limit;
}

// Its own thread: the jobs in order; at the end, those still queued first.
void CBoundedWorker::Work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_bEnd || !m_jobs.empty(); });
        // Woken with no jobs means m_bEnd is set and the queue is drained.
        if (m_jobs.empty())
            return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_bRunning = true;
        m_runningSince = Clock::now();
        // Unlocked during the job, so callers can still queue, time out or ask IsBehind.
        lock.unlock();
        job();
        // Whatever the job held goes before its caller hears it is done.
        job = nullptr;
        lock.lock();
        m_bRunning = false;
        ++m_nDone;
        m_done.notify_all();
    }
}
