// The step runs on the timer thread, where nothing may allocate: not the cells, not the
// hand-over, not the events it posts and the wake they give.
#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "midi/MidiOut.h"
#include "platform/system/DeadlineClock.h"
#include "platform/system/UiThreadWake.h"
#include "support/EngineCatchUp.h"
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

// Wakes a task of its own for the engine's events, as the main window's pump does; from the
// first wake on, everything the waking thread allocates is counted.
class CCountingWake : public IEngineWake {
public:
    std::atomic<int> m_nWakes{0};
    int m_nRun = 0;
    CUiThreadWake::CTask m_task{[this] { ++m_nRun; }};

    bool WakeForEngineEvents() override {
        t_bCount = true;
        m_nWakes.fetch_add(1);
        m_task.Wake();
        return true;
    }
};

TEST(StepAllocation, TicksHandOversAndEventsAllocateNothing) {
    CVirtualMidi midi(1);
    CMidiOut out(0);
    CUiThreadWake::Instance().RunWoken();
    CCountingWake wake;
    CEngineEvents events(&wake);
    {
        CLoop a, b;
        CDeadlineClock clock;
        CLoopPlayer player(&clock, &events);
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
        ASSERT_TRUE(WaitForEngine(player));
    }
    EXPECT_EQ(g_nAllocations.load(), 0);
    int nPositions = 0;
    EngineEvent event;
    while (events.Take(event))
        nPositions += event.kind == EngineEvent::Kind::Position;
    EXPECT_GT(nPositions, 100);
    EXPECT_EQ(wake.m_nWakes.load(), 1) << "events posted while nobody drained woke again";
    CUiThreadWake::Instance().RunWoken();
    EXPECT_EQ(wake.m_nRun, 1);
}

} // namespace
