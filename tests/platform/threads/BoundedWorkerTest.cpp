// The worker in front of a server that may stop answering: jobs run one at a time in the order
// given; a wait for them ends at its limit while a job is held, nobody who posts waits behind it,
// and once it is let go every job queued meanwhile runs, in order; the destructor runs what is
// queued, and on the worker's own thread lets the worker go.
#include "platform/system/BoundedWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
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

TEST(BoundedWorker, JobsRunInOrderAndTheWaitSaysWhenTheyHave) {
    auto pTrace = std::make_shared<Trace>();
    CBoundedWorker worker;
    worker.Post([pTrace] { pTrace->Add(1); });
    worker.Post([pTrace] { pTrace->Add(2); });
    worker.Post([pTrace] { pTrace->Add(3); });
    EXPECT_TRUE(worker.WaitUntilDone(kAnswered));
    EXPECT_EQ(pTrace->Order(), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(worker.IsBehind(kLimit));
}

TEST(BoundedWorker, AHeldJobHoldsNoCallerAndWhatWasPostedBehindItRunsInOrderOnceItGoes) {
    auto pTrace = std::make_shared<Trace>();
    CHeldCall held;
    {
        CBoundedWorker worker;
        worker.Post([&held, pTrace] {
            held.Call();
            pTrace->Add(1);
        });
        held.WaitUntilEntered();
        worker.Post([pTrace] { pTrace->Add(2); });
        EXPECT_FALSE(worker.WaitUntilDone(kLimit));
        // Behind once the held job has run past the limit, as it has by now.
        std::this_thread::sleep_for(2 * kLimit);
        EXPECT_TRUE(worker.IsBehind(kLimit));
        worker.Post([pTrace] { pTrace->Add(3); });
        EXPECT_TRUE(pTrace->Order().empty());
        held.Release();
        // The destructor runs what is queued.
    }
    EXPECT_EQ(pTrace->Order(), (std::vector<int>{1, 2, 3}));
}

// An owner whose end would wait for a held job hands itself to the worker: a job deletes it,
// and so the worker, on the worker's own thread, once the held job has gone.
TEST(BoundedWorker, AnOwnerDeletedOnTheWorkersOwnThreadEndsItWithoutWaitingForItself) {
    struct COwner {
        CBoundedWorker worker;
        std::promise<void>* pGone = nullptr;
        ~COwner() { pGone->set_value(); }
    };
    CHeldCall held;
    std::promise<void> gone;
    auto* pOwner = new COwner;
    pOwner->pGone = &gone;
    pOwner->worker.Post([&held] { held.Call(); });
    held.WaitUntilEntered();
    EXPECT_FALSE(pOwner->worker.WaitUntilDone(kLimit));
    pOwner->worker.Post([pOwner] { delete pOwner; });
    std::future<void> bGone = gone.get_future();
    EXPECT_EQ(bGone.wait_for(kLimit), std::future_status::timeout) << "gone under a held job";
    held.Release();
    EXPECT_EQ(bGone.wait_for(kAnswered), std::future_status::ready);
}

} // namespace
