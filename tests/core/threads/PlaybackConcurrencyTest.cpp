// Playback commands from the user-interface thread against ticks on the timer thread. These run
// with real timers at the fastest tempo; CI runs them under ThreadSanitizer.
#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "midi/MidiOut.h"
#include "platform/system/DeadlineClock.h"
#include "support/EngineCatchUp.h"
#include "support/NoteBalance.h"
#include "support/VirtualMidi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kFastest = kMaxTempo; // 15 ms a step

void FillEveryRow(CLoop& loop) {
    for (int n = 0; n < kNotes; ++n)
        for (int s = 0; s < loop.StepCount(); s += 2)
            loop.PutCell(s, n, MakeCell(1, 64));
}

class PlaybackConcurrency : public ::testing::Test {
protected:
    PlaybackConcurrency() { m_player.SetOutput(&m_out); }

    CVirtualMidi m_midi{1};
    CMidiOut m_out{0};
    CDeadlineClock m_clock;
    CLoopPlayer m_player{&m_clock};
};

TEST_F(PlaybackConcurrency, ALoopRetiredOrAPlayerDeletedRightAfterStopIsNeverTouchedAgain) {
    // Every row full makes steps long, so that the engine is inside one as often as possible;
    // retiring the loop right after Stop, or deleting the player, must be safe whatever the
    // engine was doing (AddressSanitizer and ThreadSanitizer would see a freed loop touched).
    for (int round = 0; round < 60; ++round) {
        auto pLoop = std::make_unique<CLoop>();
        auto pPlayer = std::make_unique<CLoopPlayer>(&m_clock);
        pPlayer->SetOutput(&m_out);
        FillEveryRow(*pLoop);
        pPlayer->Play(*pLoop, kFastest);
        std::this_thread::sleep_for(std::chrono::microseconds(500 * (round % 40)));
        if (round % 2 == 0) {
            pPlayer->Stop(*pLoop);
            pPlayer->Retire(std::move(pLoop));
            ASSERT_TRUE(WaitForEngine(*pPlayer));
            EXPECT_EQ(pPlayer->PlayingLoop(), nullptr);
        } else {
            pPlayer.reset(); // stops what it plays, and lets go of the clock
            pLoop.reset();
        }
    }
}

TEST_F(PlaybackConcurrency, PlayStopPlayInQuickSuccessionLeavesOneTimerStepping) {
    CLoop loop;
    for (int s = 0; s < loop.StepCount(); s += 4)
        loop.PutCell(s, 60, MakeCell(1, 64));
    for (int i = 0; i < 200; ++i) {
        m_player.Play(loop, kFastest);
        m_player.Stop(loop);
        m_player.Play(loop, kFastest);
    }
    // One grid steps the loop, however quickly it was restarted. 600 ms is 40 steps of 15 ms, 10
    // notes; a second grid left stepping would add as many again.
    ASSERT_TRUE(WaitForEngine(m_player));
    m_midi->ClearSent(0);
    std::this_thread::sleep_for(600ms);
    m_player.Stop(loop);
    ASSERT_TRUE(WaitForEngine(m_player));
    int nNoteOns = 0;
    for (const auto& m : m_midi->Sent(0))
        nNoteOns += m.message.IsNoteOn();
    EXPECT_LE(nNoteOns, 12);
    EXPECT_GE(nNoteOns, 5);
}

TEST_F(PlaybackConcurrency, CommandsFromTheUserThreadAgainstRunningTicks) {
    std::vector<std::unique_ptr<CLoop>> loops;
    for (int i = 0; i < 4; ++i) {
        loops.push_back(std::make_unique<CLoop>());
        FillEveryRow(*loops.back());
    }
    std::mt19937 random(7);
    const auto end = std::chrono::steady_clock::now() + 1500ms;
    m_player.Play(*loops[0], kFastest);
    while (std::chrono::steady_clock::now() < end) {
        CLoop& loop = *loops[random() % loops.size()];
        switch (random() % 6) {
        case 0:
            m_player.Play(loop, kFastest);
            break;
        case 1:
            m_player.Cue(loop, kFastest);
            break;
        case 2:
            m_player.SetTempo(loop, static_cast<int>(kMaxTempo - random() % 60));
            break;
        case 3:
            m_player.Stop(loop);
            break;
        case 4:
            loop.AddBar();
            break;
        case 5:
            loop.CopyFrom(*loops[random() % loops.size()]);
            break;
        }
        if (random() % 4 == 0) {
            ASSERT_TRUE(WaitForEngine(m_player));
        }
        m_player.FreeRetired();
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    }
    m_player.Stop();
    ASSERT_TRUE(WaitForEngine(m_player));
    // Every loop stopped: each note that was switched on by a counted note is switched off.
    const auto sent = m_midi->Sent(0);
    ASSERT_FALSE(sent.empty());
    EXPECT_TRUE(EveryNoteIsReleased(m_midi.Messages()));
}

} // namespace

namespace {

TEST_F(PlaybackConcurrency, CellsEditedWhileTheTimerPlaysThemLeaveNoNoteSounding) {
    // The edits a drag makes, as fast as they come, on the loop the real timer plays: a preview
    // placed and taken back, a note lifted and put down, a velocity changed in place.
    CLoop loop;
    m_player.Play(loop, kFastest);
    std::mt19937 random(7);
    const auto end = std::chrono::steady_clock::now() + 600ms;
    while (std::chrono::steady_clock::now() < end) {
        const int nStep = static_cast<int>(random() % kStepsPerBar);
        const int nRow = 36 + static_cast<int>(random() % 24);
        loop.SaveBackup();
        loop.PutCell(nStep, nRow, MakeCell(1 + static_cast<int>(random() % 6), 72));
        loop.CellAt(nStep, nRow) = MakeCell(2, 96);
        loop.RestoreBackup();
        loop.PutCell(nStep, nRow, MakeCell(3, 60));
        loop.TakeCell(nStep, nRow);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    m_player.Stop(loop);
    ASSERT_TRUE(WaitForEngine(m_player));
    EXPECT_TRUE(EveryNoteIsReleased(m_midi.Messages()));
}

} // namespace
