/*
 * Runs queued jobs on one thread, with the shared state in a block guarded by its mutex. Post adds
 * a job and wakes the thread; Work runs it and counts it done, which WaitUntilDone waits for. The
 * thread holds the block too, so it survives a worker deleted inside a job.
 */
#include "platform/system/BoundedWorker.h"

#include <utility>

CBoundedWorker::CBoundedWorker()
    : m_pQueue(std::make_shared<CQueue>()), m_thread([pQueue = m_pQueue] { Work(pQueue); }) {}

CBoundedWorker::~CBoundedWorker() {
    const bool bOwnThread = std::this_thread::get_id() == m_thread.get_id();
    {
        std::lock_guard lock(m_pQueue->mutex);
        m_pQueue->bEnd = true;
        m_pQueue->bDropRest = bOwnThread;
    }
    m_pQueue->wake.notify_one();
    // A thread cannot join itself, so here it is detached and ends in Work.
    if (bOwnThread)
        m_thread.detach();
    else
        m_thread.join();
}

void CBoundedWorker::Post(Job job) {
    {
        std::lock_guard lock(m_pQueue->mutex);
        m_pQueue->jobs.push_back(std::move(job));
        ++m_pQueue->nQueued;
    }
    m_pQueue->wake.notify_one();
}

bool CBoundedWorker::WaitUntilDone(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_pQueue->mutex);
    // Jobs posted later do not extend the wait: with 5 queued and 3 done, it ends once nDone
    // reaches 5.
    const std::uint64_t nTicket = m_pQueue->nQueued;
    return m_pQueue->done.wait_for(lock, limit, [&] { return m_pQueue->nDone >= nTicket; });
}

bool CBoundedWorker::IsBehind(std::chrono::milliseconds limit) const {
    std::lock_guard lock(m_pQueue->mutex);
    return m_pQueue->bRunning && Clock::now() - m_pQueue->runningSince > limit;
}

// Its own thread: the jobs in order; at the end, those still queued first, unless the worker
// was ended from inside a job.
void CBoundedWorker::Work(const std::shared_ptr<CQueue>& pQueue) {
    CQueue& queue = *pQueue;
    std::unique_lock lock(queue.mutex);
    for (;;) {
        queue.wake.wait(lock, [&] { return queue.bEnd || !queue.jobs.empty(); });
        // An empty queue after the wait means bEnd is set.
        if (queue.jobs.empty() || queue.bDropRest)
            return;
        Job job = std::move(queue.jobs.front());
        queue.jobs.pop_front();
        queue.bRunning = true;
        queue.runningSince = Clock::now();
        // Unlocked, so Post and IsBehind need not wait for the job, and the job itself may post or
        // delete the worker.
        lock.unlock();
        job();
        // Whatever the job held goes before its waiters hear it is done.
        job = nullptr;
        lock.lock();
        queue.bRunning = false;
        ++queue.nDone;
        queue.done.notify_all();
    }
}
