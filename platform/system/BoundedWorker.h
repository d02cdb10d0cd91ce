// A thread that runs jobs one at a time, in the order they were given, for callers that must not
// be kept waiting by them: calls to a server that may answer slowly (between its cycles) or stop
// answering (frozen, swapped out, stopped in a debugger) without saying so. Post never waits, and
// a job tells its outcome itself (a listener it calls, a value it publishes). So the caller is
// never held, whatever the server does, and the jobs run in their order once it answers again.
// Whether a job has been held too long (a server that does not answer) is IsBehind's to say.
//
// An owner whose end must not wait for a job held forever waits for the jobs at most a bound
// (WaitUntilDone) and, past it, hands itself to the worker: a job that deletes the owner, and so
// this worker, on the worker's own thread. The thread then ends by itself once that job returns,
// or with the process.
//
// Threads: Post, WaitUntilDone and IsBehind from any thread; the jobs on the worker's own thread,
// one at a time. The destructor, on any other thread, runs every job given first, with no bound;
// on the worker's own thread (inside a job) it drops what is left and lets the thread go.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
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

    // Queues the job and returns at once.
    void Post(Job job);
    // Waits until every job given so far has run, at most the limit. True when they have.
    bool WaitUntilDone(std::chrono::milliseconds limit);
    // Whether the job running now has run longer than the limit.
    bool IsBehind(std::chrono::milliseconds limit) const;

private:
    // Shared with the thread, which may outlive the worker (see the destructor).
    struct CQueue {
        std::mutex mutex;
        std::condition_variable wake; // the worker: a job or the end
        std::condition_variable done; // the waiters: a job has run
        std::deque<Job> jobs;
        std::uint64_t nQueued = 0; // jobs given so far; a job's ticket is its number
        std::uint64_t nDone = 0;
        bool bRunning = false;
        Clock::time_point runningSince;
        bool bEnd = false;
        bool bDropRest = false; // ended from inside a job: what is left is not run
    };
    static void Work(const std::shared_ptr<CQueue>& pQueue);

    std::shared_ptr<CQueue> m_pQueue;
    // Last: it runs on the queue above.
    std::thread m_thread;
};
