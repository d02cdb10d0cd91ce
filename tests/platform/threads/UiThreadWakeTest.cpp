#include "platform/system/UiThreadWake.h"

#include "support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <poll.h>
#include <random>
#include <thread>
#include <unistd.h>
#include <vector>

using counting_allocator::g_nAllocations;
using counting_allocator::t_bCount;

namespace {

int RunWoken() {
    return CUiThreadWake::Instance().RunWoken();
}

// Whether the wake-up becomes readable within the time, as the user-interface thread would see it.
bool WakeUpWithin(int nTimeoutMs) {
    pollfd fd{CUiThreadWake::Instance().WakeFd(), POLLIN, 0};
    return poll(&fd, 1, nTimeoutMs) > 0;
}

// The eventfd's count: how many wake-ups were written since it was last cleared. Clears it.
std::uint64_t ReadWakeCount() {
    std::uint64_t nCount = 0;
    return read(CUiThreadWake::Instance().WakeFd(), &nCount, sizeof nCount) == sizeof nCount
               ? nCount
               : 0;
}

// A busy pause of a random length, or a yield, so that the threads meet in ever other orders.
void RandomPause(std::mt19937& random) {
    constexpr int kMaxSpin = 256; // iterations
    const int nSpin = std::uniform_int_distribution<int>(0, kMaxSpin)(random);
    if (nSpin == 0) {
        std::this_thread::yield();
        return;
    }
    // A compiler-only fence keeps the empty loop from being optimised away.
    for (int i = 0; i < nSpin; ++i)
        std::atomic_signal_fence(std::memory_order_seq_cst);
}

// One producer's task: the producer counts a piece of work done, then wakes the task; the job
// notes how far the count had come, and pauses now and then, as a handler that paints would.
struct SCountedWork {
    std::atomic<int> m_nDone{0};
    int m_nSeen = 0;
    std::mt19937 m_random{7};
    CUiThreadWake::CTask m_task{[this] {
        m_nSeen = m_nDone.load();
        RandomPause(m_random);
    }};
};

// Each round ends only when the consumer, sleeping on the wake-up between runs, has seen every
// producer's last piece of work: a wake lost at the end of a round (a flag set while the consumer
// sleeps) shows as a round that never ends.
TEST(UiThreadWake, ManyWakersAndASleepingConsumerLoseNoWakeInAnyInterleaving) {
    RunWoken();
    constexpr int kProducers = 4;
    constexpr int kMaxBurst = 48; // pieces of work of one producer in one round
    constexpr auto kRunFor = std::chrono::seconds(1);
    // A wake-up this late was lost: a loose bound for a shared machine.
    constexpr int kStuckMs = 5000;

    std::array<SCountedWork, kProducers> work;
    std::array<int, kProducers> anTarget{}; // each producer's count at the end of the round
    std::atomic<bool> bStop{false};
    std::barrier roundStart(kProducers + 1);
    std::vector<std::thread> producers;
    for (int t = 0; t < kProducers; ++t) {
        producers.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t + 1));
            for (;;) {
                roundStart.arrive_and_wait();
                if (bStop.load())
                    return;
                // Read once: the consumer sets the next round's while this one's last check
                // would still be made.
                const int nTarget = anTarget[t];
                while (work[t].m_nDone.load() < nTarget) {
                    work[t].m_nDone.fetch_add(1);
                    work[t].m_task.Wake();
                    RandomPause(random);
                }
            }
        });
    }

    const auto finished = [&] {
        for (int t = 0; t < kProducers; ++t)
            if (work[t].m_nSeen != anTarget[t])
                return false;
        return true;
    };
    std::mt19937 random(11);
    std::uniform_int_distribution<int> burst(1, kMaxBurst);
    const auto stopAt = std::chrono::steady_clock::now() + kRunFor;
    bool bStuck = false;
    int nRounds = 0;
    while (!bStuck && std::chrono::steady_clock::now() < stopAt) {
        for (int& nTarget : anTarget)
            nTarget += burst(random);
        roundStart.arrive_and_wait();
        for (;;) {
            RunWoken();
            if (finished())
                break;
            if (!WakeUpWithin(kStuckMs)) {
                bStuck = true;
                break;
            }
        }
        ++nRounds;
    }
    bStop.store(true);
    roundStart.arrive_and_wait();
    for (auto& th : producers)
        th.join();
    RunWoken();

    EXPECT_FALSE(bStuck) << "a task stayed woken with no wake-up on its way, round " << nRounds;
    EXPECT_GT(nRounds, 1);
}

// Wakes from other threads, started by the job of the first wake while it runs.
struct SBusyTask {
    std::function<void()> m_duringFirst;
    int m_nRun = 0;
    CUiThreadWake::CTask m_task{[this] {
        if (m_nRun++ == 0 && m_duringFirst)
            m_duringFirst();
    }};
};

void WakeFromThreads(CUiThreadWake::CTask& task, int nThreads, int nEach) {
    std::vector<std::thread> threads;
    for (int t = 0; t < nThreads; ++t)
        threads.emplace_back([&task, nEach] {
            for (int i = 0; i < nEach; ++i)
                task.Wake();
        });
    for (auto& th : threads)
        th.join();
}

TEST(UiThreadWake, AStreamOfWakesToAConsumerNotYetRunningWritesOneWakeUpAndRunsTheJobOnce) {
    struct Case {
        const char* szName;
        int nThreads;
        int nEach;
        bool bWhileBusy; // woken while the job of a first wake runs, else while the consumer sleeps
    };
    const Case cases[] = {
        {"one thread while the consumer sleeps", 1, 2000, false},
        {"four threads while the consumer sleeps", 4, 500, false},
        {"four threads while the consumer runs the job", 4, 500, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        RunWoken();
        SBusyTask task;
        const std::size_t nWritesBefore = CUiThreadWake::Instance().WakeupsWritten();
        if (c.bWhileBusy) {
            task.m_duringFirst = [&] { WakeFromThreads(task.m_task, c.nThreads, c.nEach); };
            task.m_task.Wake();
        } else {
            WakeFromThreads(task.m_task, c.nThreads, c.nEach);
        }
        EXPECT_EQ(ReadWakeCount(), 1u) << "eventfd writes seen by the consumer";
        RunWoken();
        // Once for what came before it ran, and once more for what came while it ran.
        EXPECT_EQ(task.m_nRun, c.bWhileBusy ? 2 : 1);
        EXPECT_EQ(CUiThreadWake::Instance().WakeupsWritten() - nWritesBefore, 1u);
        EXPECT_FALSE(WakeUpWithin(0)) << "nothing woken left the wake-up readable";
    }
}

TEST(UiThreadWake, ATaskThatWakesItselfIsLeftAtTheBoundForTheNextWakeUpWithoutANewWake) {
    RunWoken();
    constexpr int kLeft = 10;
    int nWakesLeft = CUiThreadWake::kMaxRounds + kLeft;
    std::unique_ptr<CUiThreadWake::CTask> pTask;
    pTask = std::make_unique<CUiThreadWake::CTask>([&] {
        if (--nWakesLeft > 0)
            pTask->Wake();
    });
    pTask->Wake();
    // A run may clear the wake-up on its way; stopping at the bound must leave it readable.
    ReadWakeCount();
    EXPECT_EQ(RunWoken(), CUiThreadWake::kMaxRounds);
    EXPECT_TRUE(WakeUpWithin(0)) << "a task was left woken with no wake-up on its way";
    EXPECT_EQ(RunWoken(), kLeft);
    EXPECT_FALSE(WakeUpWithin(0)) << "nothing woken left the wake-up readable";
}

TEST(UiThreadWake, WakesFromManyThreadsAllocateNothingAndEachTaskRunsOnce) {
    RunWoken();
    constexpr int kThreads = 4;
    constexpr int kEach = 1000;
    std::array<int, kThreads> anRun{};
    std::vector<std::unique_ptr<CUiThreadWake::CTask>> tasks;
    for (int t = 0; t < kThreads; ++t)
        tasks.push_back(std::make_unique<CUiThreadWake::CTask>([&anRun, t] { ++anRun[t]; }));
    // Other tests of this program count too; only what the wakes allocate matters here.
    const int nAllocationsBefore = g_nAllocations.load();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&tasks, t] {
            t_bCount = true;
            for (int i = 0; i < kEach; ++i)
                tasks[t]->Wake();
            t_bCount = false;
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(g_nAllocations.load() - nAllocationsBefore, 0);
    EXPECT_EQ(RunWoken(), kThreads);
    EXPECT_EQ(anRun, (std::array<int, kThreads>{1, 1, 1, 1}));
}

TEST(UiThreadWake, ATaskGoneBeforeItsRunIsNotRunAndJobsMayMakeAndDestroyTasks) {
    RunWoken();
    int nGoneRun = 0;
    {
        CUiThreadWake::CTask gone([&] { ++nGoneRun; });
        gone.Wake();
    }
    EXPECT_EQ(RunWoken(), 0);
    EXPECT_EQ(nGoneRun, 0);

    // The first task's job destroys the second, woken too, and makes a third and wakes it.
    int nSecondRun = 0;
    int nThirdRun = 0;
    std::unique_ptr<CUiThreadWake::CTask> pSecond;
    std::unique_ptr<CUiThreadWake::CTask> pThird;
    CUiThreadWake::CTask first([&] {
        pSecond.reset();
        pThird = std::make_unique<CUiThreadWake::CTask>([&] { ++nThirdRun; });
        pThird->Wake();
    });
    pSecond = std::make_unique<CUiThreadWake::CTask>([&] { ++nSecondRun; });
    first.Wake();
    pSecond->Wake();
    EXPECT_EQ(RunWoken(), 2);
    EXPECT_EQ(nSecondRun, 0);
    EXPECT_EQ(nThirdRun, 1);
    pThird.reset();
    EXPECT_FALSE(WakeUpWithin(0));
}

} // namespace
