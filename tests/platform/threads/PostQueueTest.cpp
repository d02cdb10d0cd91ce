#include "platform/system/PostQueue.h"
#include "platform/system/WindowRegistry.h"

#include "support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>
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
