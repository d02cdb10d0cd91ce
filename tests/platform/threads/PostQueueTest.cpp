#include "platform/system/PostQueue.h"
#include "platform/system/WindowRegistry.h"

#include "support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <poll.h>
#include <random>
#include <thread>
#include <unistd.h>
#include <vector>

using counting_allocator::g_nAllocations;
using counting_allocator::t_bCount;

namespace {

class CRecordingWindow : public IMessageTarget {
public:
    struct Received {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    HWND m_hWnd = CWindowRegistry::Instance().Register(this);
    std::vector<Received> m_received;

    ~CRecordingWindow() { CWindowRegistry::Instance().Unregister(m_hWnd); }
    LRESULT OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        m_received.push_back({message, wParam, lParam});
        return 0;
    }
};

// Whether the wake-up becomes readable within the time, as the user-interface thread would see it.
bool WakeUpWithin(int nTimeoutMs) {
    pollfd fd{CPostQueue::Instance().WakeFd(), POLLIN, 0};
    return poll(&fd, 1, nTimeoutMs) > 0;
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

// Takes rounds of messages from many producers: each posts its data, numbered on from its last
// round, then a round's end. Checks each producer's order as they arrive, and pauses now and
// then, as a handler that paints would.
class CRoundWindow : public IMessageTarget {
public:
    static constexpr UINT kData = WM_USER;
    static constexpr UINT kRoundEnd = WM_USER + 1;

    explicit CRoundWindow(int nProducers) : m_next(nProducers, 0) {}
    ~CRoundWindow() { CWindowRegistry::Instance().Unregister(m_hWnd); }

    HWND m_hWnd = CWindowRegistry::Instance().Register(this);
    std::vector<LPARAM> m_next; // each producer's next number
    int m_nEnded = 0;           // producers done with this round
    int m_nOutOfOrder = 0;
    std::mt19937 m_random{7};

    LRESULT OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kRoundEnd) {
            ++m_nEnded;
        } else if (lParam != m_next[wParam]++) {
            ++m_nOutOfOrder;
            m_next[wParam] = lParam + 1;
        }
        RandomPause(m_random);
        return 0;
    }
};

// Each round ends only when the consumer, sleeping on the wake-up between dispatches, has taken
// every producer's last message, with nothing posted after it: a wake-up lost at the end of a
// round (a message left in the ring while the consumer sleeps) shows as a round that never ends.
TEST(PostQueue, ManyProducersAndASleepingConsumerLoseNoMessageInAnyInterleaving) {
    DispatchPostedMessages();
    constexpr int kProducers = 4;
    constexpr int kMaxBurst = 48; // data messages of one producer in one round
    constexpr auto kRunFor = std::chrono::seconds(1);
    // A wake-up this late was lost: a loose bound for a shared machine.
    constexpr int kStuckMs = 5000;
    static_assert(kProducers * (kMaxBurst + 1) < static_cast<int>(CPostQueue::kCapacity));

    const std::size_t nDroppedBefore = CPostQueue::Instance().DroppedCount();
    CRoundWindow window(kProducers);
    std::atomic<bool> bStop{false};
    std::barrier roundStart(kProducers + 1);
    std::vector<LPARAM> posted(kProducers, 0);
    std::vector<std::thread> producers;
    for (int t = 0; t < kProducers; ++t) {
        producers.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t + 1));
            std::uniform_int_distribution<int> burst(0, kMaxBurst);
            const auto nSelf = static_cast<WPARAM>(t);
            for (;;) {
                roundStart.arrive_and_wait();
                if (bStop.load())
                    return;
                for (int n = burst(random); n > 0; --n) {
                    PostMessage(window.m_hWnd, CRoundWindow::kData, nSelf, posted[t]++);
                    RandomPause(random);
                }
                PostMessage(window.m_hWnd, CRoundWindow::kRoundEnd, nSelf, 0);
            }
        });
    }

    const auto stopAt = std::chrono::steady_clock::now() + kRunFor;
    bool bStuck = false;
    while (!bStuck && std::chrono::steady_clock::now() < stopAt) {
        window.m_nEnded = 0;
        roundStart.arrive_and_wait();
        for (;;) {
            DispatchPostedMessages();
            if (window.m_nEnded == kProducers)
                break;
            if (!WakeUpWithin(kStuckMs)) {
                bStuck = true;
                break;
            }
        }
    }
    bStop.store(true);
    roundStart.arrive_and_wait();
    for (auto& th : producers)
        th.join();
    DispatchPostedMessages();

    EXPECT_FALSE(bStuck) << "messages stayed in the ring with no wake-up on its way";
    EXPECT_EQ(window.m_nOutOfOrder, 0);
    EXPECT_EQ(window.m_next, posted) << "not every message arrived";
    EXPECT_EQ(CPostQueue::Instance().DroppedCount(), nDroppedBefore);
}

// Posts from other threads, started by the handler of the first message while it runs.
class CBusyWindow : public IMessageTarget {
public:
    ~CBusyWindow() { CWindowRegistry::Instance().Unregister(m_hWnd); }

    HWND m_hWnd = CWindowRegistry::Instance().Register(this);
    std::function<void()> m_duringFirst;
    std::size_t m_nReceived = 0;

    LRESULT OnWindowMessage(UINT, WPARAM, LPARAM) override {
        if (m_nReceived++ == 0 && m_duringFirst)
            m_duringFirst();
        return 0;
    }
};

void PostFromThreads(HWND hWnd, int nThreads, int nEach) {
    std::vector<std::thread> threads;
    for (int t = 0; t < nThreads; ++t)
        threads.emplace_back([=] {
            for (int i = 0; i < nEach; ++i)
                PostMessage(hWnd, WM_USER, static_cast<WPARAM>(t), i);
        });
    for (auto& th : threads)
        th.join();
}

// The eventfd's count: how many wake-ups were written since it was last cleared. Clears it.
std::uint64_t ReadWakeCount() {
    std::uint64_t nCount = 0;
    return read(CPostQueue::Instance().WakeFd(), &nCount, sizeof nCount) == sizeof nCount ? nCount
                                                                                          : 0;
}

TEST(PostQueue, AStreamOfPostsToAConsumerNotYetDrainingWritesOneWakeUp) {
    struct Case {
        const char* szName;
        int nThreads;
        int nEach;
        bool bWhileBusy; // posted while the handler of a first message runs, else while it sleeps
    };
    const Case cases[] = {
        {"one thread while the consumer sleeps", 1, 2000, false},
        {"four threads while the consumer sleeps", 4, 500, false},
        {"four threads while the consumer handles a message", 4, 500, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        DispatchPostedMessages();
        CBusyWindow window;
        const std::size_t nWritesBefore = CPostQueue::Instance().WakeupsWritten();
        std::size_t nPosted = static_cast<std::size_t>(c.nThreads * c.nEach);
        if (c.bWhileBusy) {
            window.m_duringFirst = [&] { PostFromThreads(window.m_hWnd, c.nThreads, c.nEach); };
            PostMessage(window.m_hWnd, WM_USER, 0, 0);
            ++nPosted;
        } else {
            PostFromThreads(window.m_hWnd, c.nThreads, c.nEach);
        }
        EXPECT_EQ(ReadWakeCount(), 1u) << "eventfd writes seen by the consumer";
        DispatchPostedMessages();
        EXPECT_EQ(window.m_nReceived, nPosted);
        EXPECT_EQ(CPostQueue::Instance().WakeupsWritten() - nWritesBefore, 1u);
        EXPECT_FALSE(WakeUpWithin(0)) << "a drained queue left the wake-up readable";
    }
}

// Posts one more message to itself for each of the first messages it receives, so that one
// dispatch's bound leaves some in the ring.
class CRepostingWindow : public IMessageTarget {
public:
    ~CRepostingWindow() { CWindowRegistry::Instance().Unregister(m_hWnd); }

    HWND m_hWnd = CWindowRegistry::Instance().Register(this);
    std::size_t m_nRepostsLeft = 0;

    LRESULT OnWindowMessage(UINT, WPARAM, LPARAM) override {
        if (m_nRepostsLeft > 0) {
            --m_nRepostsLeft;
            PostMessage(m_hWnd, WM_USER, 0, 0);
        }
        return 0;
    }
};

TEST(PostQueue, WhatADispatchLeavesPastItsBoundIsTakenAtTheNextWakeUpWithoutANewPost) {
    DispatchPostedMessages();
    constexpr std::size_t kLeft = 10;
    CRepostingWindow window;
    for (std::size_t i = 0; i < CPostQueue::kCapacity; ++i)
        ASSERT_TRUE(PostMessage(window.m_hWnd, WM_USER, i, 0));
    window.m_nRepostsLeft = kLeft;
    // A dispatch may clear the wake-up on its way (when it takes a message posted as it was about
    // to wait); stopping at the bound must leave it readable all the same.
    ReadWakeCount();
    EXPECT_EQ(DispatchPostedMessages(), static_cast<int>(CPostQueue::kCapacity));
    EXPECT_TRUE(WakeUpWithin(0)) << "messages were left with no wake-up on its way";
    EXPECT_EQ(DispatchPostedMessages(), static_cast<int>(kLeft));
    EXPECT_FALSE(WakeUpWithin(0)) << "a drained queue left the wake-up readable";
}

TEST(PostQueue, MessagesFromManyThreadsArriveInEachThreadsOrderWithoutAllocating) {
    DispatchPostedMessages();
    CRecordingWindow window;
    // Other tests of this program count too; only what the posts allocate matters here.
    const int nAllocationsBefore = g_nAllocations.load();
    constexpr int kThreads = 4;
    constexpr int kEach = 1000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&window, t] {
            t_bCount = true;
            for (int i = 0; i < kEach; ++i)
                PostMessage(window.m_hWnd, WM_USER + t, static_cast<WPARAM>(i), 0);
            t_bCount = false;
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(g_nAllocations.load() - nAllocationsBefore, 0);
    DispatchPostedMessages();
    ASSERT_EQ(window.m_received.size(), static_cast<std::size_t>(kThreads * kEach));
    std::vector<int> next(kThreads, 0);
    for (const auto& r : window.m_received) {
        const int t = static_cast<int>(r.message - WM_USER);
        ASSERT_EQ(r.wParam, static_cast<WPARAM>(next[t]++));
    }
}

TEST(PostQueue, AFullRingDropsAndCountsInsteadOfBlocking) {
    DispatchPostedMessages();
    CRecordingWindow window;
    const std::size_t nDroppedBefore = CPostQueue::Instance().DroppedCount();
    for (std::size_t i = 0; i < CPostQueue::kCapacity + 10; ++i)
        PostMessage(window.m_hWnd, WM_USER, i, 0);
    EXPECT_EQ(CPostQueue::Instance().DroppedCount() - nDroppedBefore, 10u);
    DispatchPostedMessages();
    ASSERT_EQ(window.m_received.size(), CPostQueue::kCapacity);
    EXPECT_EQ(window.m_received.back().wParam, CPostQueue::kCapacity - 1);
    // Room again once drained.
    EXPECT_TRUE(PostMessage(window.m_hWnd, WM_USER, 1, 0));
    DispatchPostedMessages();
}

TEST(PostQueue, MessagesForAWindowThatIsGoneAreDropped) {
    HWND hGone = nullptr;
    {
        CRecordingWindow window;
        hGone = window.m_hWnd;
        PostMessage(hGone, WM_USER, 1, 2);
    }
    CRecordingWindow later;
    EXPECT_NE(later.m_hWnd, hGone) << "handles are never reused";
    EXPECT_EQ(DispatchPostedMessages(), 1);
    EXPECT_TRUE(later.m_received.empty());
    EXPECT_EQ(PostMessage(nullptr, WM_USER, 0, 0), FALSE);
}

} // namespace
