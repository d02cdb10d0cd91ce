// The step runs on the timer thread, where nothing may allocate: not the cells, not the
// hand-over, not the position post.
#include "core/Loop.h"
#include "core/LoopHost.h"
#include "midi/MidiOut.h"
#include "platform/system/PostQueue.h"
#include "platform/system/WindowRegistry.h"
#include "support/VirtualMidi.h"

#include "support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

using counting_allocator::g_nAllocations;
using counting_allocator::t_bCount;

namespace {

class CCountingHost : public ILoopHost, public IMessageTarget {
public:
    HWND m_hWnd = CWindowRegistry::Instance().Register(this);
    std::atomic<int> m_nPosts{0};
    int m_nReceived = 0;

    ~CCountingHost() { CWindowRegistry::Instance().Unregister(m_hWnd); }
    int OutChannel() const override { return 1; }
    void PostLoopPosition(int nPos) override {
        // From the first tick on, everything this thread allocates is counted.
        t_bCount = true;
        PostMessage(m_hWnd, WM_LOOP_POSITION, static_cast<WPARAM>(nPos), 0);
        m_nPosts.fetch_add(1);
    }
    LRESULT OnWindowMessage(UINT message, WPARAM, LPARAM) override {
        m_nReceived += message == WM_LOOP_POSITION;
        return 0;
    }
};

TEST(StepAllocation, TicksHandOversAndPostsAllocateNothing) {
    CVirtualMidi midi(1);
    CMidiOut out(0);
    DispatchPostedMessages();
    CCountingHost host;
    {
        CLoop a(&host), b(&host);
        for (int n = 0; n < kNotes; ++n) {
            a.PutCell(0, n, MakeCell(3, 64));
            b.PutCell(1, n, MakeCell(40, 64));
        }
        a.Play(&out, kMaxTempo);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Cue back and forth so that several hand-overs happen on the timer thread.
        for (int i = 0; i < 3; ++i) {
            b.Cue(&out, kMaxTempo);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            a.Cue(&out, kMaxTempo);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        CLoop::StopPlaying();
    }
    EXPECT_GT(host.m_nPosts.load(), 100);
    EXPECT_EQ(g_nAllocations.load(), 0);
    DispatchPostedMessages();
    EXPECT_EQ(host.m_nReceived, host.m_nPosts.load());
}

} // namespace
