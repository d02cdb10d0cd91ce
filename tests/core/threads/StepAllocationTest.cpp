// The step runs on the timer thread, where nothing may allocate: not the cells, not the
// hand-over, not the position post.
#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "midi/MidiOut.h"
#include "platform/system/DeadlineClock.h"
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

constexpr UINT kPositionMessage = 0x2400;

// Posts every position to a window of its own, as the main window's position sink does.
class CCountingSink : public ILoopPositionSink, public IMessageTarget {
public:
    HWND m_hWnd = CWindowRegistry::Instance().Register(this);
    std::atomic<int> m_nPosts{0};
    int m_nReceived = 0;

    ~CCountingSink() { CWindowRegistry::Instance().Unregister(m_hWnd); }
    void PostLoopPosition(int nPos) override {
        // From the first tick on, everything this thread allocates is counted.
        t_bCount = true;
        PostMessage(m_hWnd, kPositionMessage, static_cast<WPARAM>(nPos), 0);
        m_nPosts.fetch_add(1);
    }
    LRESULT OnWindowMessage(UINT message, WPARAM, LPARAM) override {
        m_nReceived += message == kPositionMessage;
        return 0;
    }
};

TEST(StepAllocation, TicksHandOversAndPostsAllocateNothing) {
    CVirtualMidi midi(1);
    CMidiOut out(0);
    DispatchPostedMessages();
    CCountingSink sink;
    {
        CLoop a, b;
        CDeadlineClock clock;
        CLoopPlayer player(&clock, &sink);
        player.SetOutput(&out);
        for (int n = 0; n < kNotes; ++n) {
            a.PutCell(0, n, MakeCell(3, 64));
            b.PutCell(1, n, MakeCell(40, 64));
        }
        player.Play(a, kMaxTempo);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Cue back and forth so that several hand-overs happen on the timer thread.
        for (int i = 0; i < 3; ++i) {
            player.Cue(b, kMaxTempo);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            player.Cue(a, kMaxTempo);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        player.Stop();
        player.Sync();
    }
    EXPECT_GT(sink.m_nPosts.load(), 100);
    EXPECT_EQ(g_nAllocations.load(), 0);
    DispatchPostedMessages();
    EXPECT_EQ(sink.m_nReceived, sink.m_nPosts.load());
}

} // namespace
