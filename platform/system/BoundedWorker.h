// A thread that runs jobs one at a time, in the order they were given, for a caller that must
// not be kept waiting by them: calls to a server that may stop answering (frozen, swapped out,
// stopped in a debugger) without saying so. Run waits for its job at most the limit it is given
// and then returns, the job still to run; a later Run finds the worker still busy with a job
// that has overrun its caller's limit and does not wait at all. So the caller is never held
// longer than one limit, whatever the server does, and the jobs still run in their order once it
// answers again. A job that outlives its caller's wait must keep what it writes alive itself
// (a shared_ptr it holds).
//
// Threads: Run, RunToEnd, Post and IsBehind from any thread; the jobs on the worker's own
// thread, one at a time. The destructor runs every job given first, with no bound.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class CBoundedWorker {
public:
    using Job = std::function<void()>;
    using Clock = std::chrono::steady_clock;

    CBoundedWorker();
    ~CBoundedWorker();
    CBoundedWorker(const CBoundedWorker&) = delete;
    CBoundedWorker& operator=(const CBoundedWorker&) = delete;

    // Queues the job and waits until it has run or the limit is up, not at all while the worker
    // is behind. True when it has run.
    bool Run(Job job, std::chrono::milliseconds limit);
    // Waits until it has run, however long that is (where no window waits yet).
    void RunToEnd(Job job);
    // Queues the job and returns at once.
    void Post(Job job);
    // Whether the job running now has run longer than the limit: its caller gave up on it.
    bool IsBehind(std::chrono::milliseconds limit) const;

private:
    std::uint64_t Queue(Job job);
    bool IsBehindLocked(std::chrono::milliseconds limit) const;
    void Work();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake; // the worker: a job or the end
    std::condition_variable m_done; // the callers: a job has run
    std::deque<Job> m_jobs;
    std::uint64_t m_nQueued = 0; // jobs given so far; a job's ticket is its number
    std::uint64_t m_nDone = 0;
    bool m_bRunning = false;
    Clock::time_point m_runningSince;
    bool m_bEnd = false;
    // Last: it runs on the members above.
    std::thread m_thread;
};
