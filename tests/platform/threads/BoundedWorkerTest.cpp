// The worker in front of a server that may stop answering: jobs run one at a time in the order
// given; a caller's wait ends at its limit while a job is held, later callers do not wait behind
// it, and once it is let go every job queued meanwhile runs, in order; the destructor runs what
// is queued.
#include "platform/system/BoundedWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A call that can be held, like one to a frozen server.
class CHeldCall {
public:
    void Call() {
        std::unique_lock lock(m_mutex);
        m_bEntered = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_bHeld; });
    }
    void WaitUntilEntered() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_bEntered; });
    }
    void Release() {
        std::lock_guard lock(m_mutex);
        m_bHeld = false;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bHeld = true;
    bool m_bEntered = false;
};

// What the jobs did, written on the worker's thread and read once they have run.
struct Trace {
    std::mutex mutex;
    std::vector<int> order;
    void Add(int n) {
        std::lock_guard lock(mutex);
        order.push_back(n);
    }
    std::vector<int> Order() {
        std::lock_guard lock(mutex);
        return order;
    }
};

constexpr auto kLimit = 10ms;
// Loose, for a loaded machine: a job that does not wait runs well within it.
constexpr auto kAnswered = 10s;

TEST(BoundedWorker, JobsRunInOrderAndRunSaysWhenItsJobHasRun) {
    auto pTrace = std::make_shared<Trace>();
    CBoundedWorker worker;
    worker.Post([pTrace] { pTrace->Add(1); });
    worker.Post([pTrace] { pTrace->Add(2); });
    EXPECT_TRUE(worker.Run([pTrace] { pTrace->Add(3); }, kAnswered));
    EXPECT_EQ(pTrace->Order(), (std::vector<int>{1, 2, 3}));
    worker.RunToEnd([pTrace] { pTrace->Add(4); });
    EXPECT_EQ(pTrace->Order(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FALSE(worker.IsBehind(kLimit));
}

TEST(BoundedWorker, AHeldJobEndsItsCallersWaitAndTheNextCallerDoesNotWaitBehindIt) {
    auto pTrace = std::make_shared<Trace>();
    CHeldCall held;
    {
        CBoundedWorker worker;
        EXPECT_FALSE(worker.Run(
            [&held, pTrace] {
                held.Call();
                pTrace->Add(1);
            },
            kLimit));
        held.WaitUntilEntered();
        // Behind once the held job has run past the limit, as it has by now.
        std::this_thread::sleep_for(2 * kLimit);
        EXPECT_TRUE(worker.IsBehind(kLimit));
        EXPECT_FALSE(worker.Run([pTrace] { pTrace->Add(2); }, kAnswered))
            << "waited behind a job that overran its limit";
        worker.Post([pTrace] { pTrace->Add(3); });
        EXPECT_TRUE(pTrace->Order().empty());
        held.Release();
        // The destructor runs what is queued.
    }
    EXPECT_EQ(pTrace->Order(), (std::vector<int>{1, 2, 3}));
}

TEST(BoundedWorker, WhatAJobWritesAfterItsCallerGaveUpIsItsOwn) {
    CHeldCall held;
    CBoundedWorker worker;
    std::weak_ptr<int> watched;
    {
        auto pResult = std::make_shared<int>(0);
        watched = pResult;
        EXPECT_FALSE(worker.Run(
            [&held, pResult] {
                held.Call();
                *pResult = 1;
            },
            kLimit));
    }
    EXPECT_FALSE(watched.expired()) << "the result went while its job still runs";
    held.Release();
    worker.RunToEnd([] {});
    EXPECT_TRUE(watched.expired()) << "the job kept its result after it ran";
}

} // namespace
