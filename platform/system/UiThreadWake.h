// Work that other threads hand to the user-interface thread: each task is a job of that thread's
// (the main window draining the engine's events, say), woken from any thread and run on the
// user-interface thread at its next wake-up, once however often it was woken meanwhile.
//
// Waking must be safe on the engine's real-time thread, in JACK's process callback and on a MIDI
// backend's input thread, where nothing may allocate, wait for the user-interface thread or make
// a system call on every event. So a task's wake is one atomic flag, and the thread's wake-up is
// a write to an eventfd that the user-interface thread watches, written only when that thread may
// be asleep: a stream of wakes while it is busy or already woken costs no system call.
//
// The consumer's word "I wait" (an event count of one bit): before it goes back to waiting, the
// user-interface thread clears the eventfd, sets the word and looks at the tasks' flags once more.
// A waker, after its flag is set, reads the word; only the one that finds it set and clears it
// writes the eventfd. Both sides store, then read the other's cell, in sequentially consistent
// order, so at least one of them sees the other: either the consumer finds the flag and stays
// awake, or the waker wakes it.
//
// Threads: CTask::Wake and the counter from any thread; making and destroying tasks, RunWoken and
// WakeFd on the user-interface thread only. A task outlives every thread that may wake it.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

class CUiThreadWake {
public:
    class CTask {
    public:
        // run is the job, run on the user-interface thread. The task takes part in the program's
        // wake-up from here on.
        explicit CTask(std::function<void()> run);
        // A wake not yet run is dropped.
        ~CTask();
        CTask(const CTask&) = delete;
        CTask& operator=(const CTask&) = delete;

        // Any thread: the job runs at the user-interface thread's next wake-up. Never allocates
        // or waits.
        void Wake();

    private:
        friend class CUiThreadWake;

        std::function<void()> m_run;
        std::atomic<bool> m_bWoken{false};
    };

    static CUiThreadWake& Instance();

    CUiThreadWake();
    ~CUiThreadWake();
    CUiThreadWake(const CUiThreadWake&) = delete;
    CUiThreadWake& operator=(const CUiThreadWake&) = delete;

    // Runs the tasks woken, each once a round, in rounds until none is woken, at most kMaxRounds
    // of them, so that a task that wakes itself cannot keep the thread here for good: what is
    // left runs at the next wake-up, which stays readable. A task may make or destroy tasks, and
    // may run RunWoken again (a dialog's own event loop). Returns how many jobs ran.
    int RunWoken();

    // Readable whenever a task may be woken; -1 when the system has no eventfd.
    int WakeFd() const { return m_nWakeFd; }
    // Writes to the eventfd so far: the system calls that waking has cost.
    std::size_t WakeupsWritten() const { return m_nWakeupsWritten.load(std::memory_order_relaxed); }

    static constexpr int kMaxRounds = 64;

private:
    static constexpr std::size_t kCacheLine = 64; // bytes

    void Add(CTask* pTask);
    void Remove(CTask* pTask);
    void Woken();
    int RunRound();
    bool AnyWoken() const;
    bool PrepareToWait();
    void KeepAwake();
    void WriteWake();
    void ClearWake();

    // The user-interface thread's alone. A task destroyed during a round leaves a null slot,
    // taken out once no round runs, so that a round never loses its place.
    std::vector<CTask*> m_tasks;
    int m_nRoundsRunning = 0;
    std::atomic<std::size_t> m_nWakeupsWritten{0};
    // Set at first: no one has run the tasks yet, so the first wake must write the wake-up.
    // Apart, because every wake reads it while the consumer and one waker per wake-up write it.
    alignas(kCacheLine) std::atomic<bool> m_bConsumerWaiting{true};
    int m_nWakeFd = -1;
};
