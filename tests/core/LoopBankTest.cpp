// The bank and the player together: however a loop leaves the bank (deleted, cleared, replaced by
// an opened song, or the bank itself going), it neither plays nor stays cued, so the player never
// reaches a freed loop.
#include "core/LoopBank.h"

#include "core/LoopPlayer.h"
#include "midi/MidiOut.h"
#include "support/ManualTimers.h"
#include "support/VirtualMidi.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class LoopBankRelease : public ::testing::Test {
protected:
    CVirtualMidi m_midi{1};
    CManualTimers m_timers;
    CMidiOut m_out{0};
    CLoopPlayer m_player;
    CLoopBank m_bank{m_player};

    void SetUp() override {
        for (int i = 1; i < 4; ++i)
            m_bank.InsertLoop();
    }
};

TEST_F(LoopBankRelease, DeletingTheCuedLoopClearsTheCueAndThePlayingLoopGoesOn) {
    m_player.Play(m_bank.Loop(0), &m_out, 120);
    m_bank.StepLoop(2);
    m_player.Cue(m_bank.CurrentLoop(), &m_out, 120);
    ASSERT_TRUE(m_bank.DeleteCurrentLoop());
    EXPECT_EQ(m_player.CuedLoop(), nullptr);
    const CLoop* pLoop0 = &m_bank.Loop(0);
    CManualTimers::Ticks(m_player, kStepsPerBar);
    EXPECT_EQ(m_player.PlayingLoop(), pLoop0) << "loop 0 starts again from its first step";
    EXPECT_EQ(m_player.Position(), 0);
}

TEST_F(LoopBankRelease, DeletingThePlayingLoopStopsIt) {
    m_bank.StepLoop(1);
    m_player.Play(m_bank.CurrentLoop(), &m_out, 120);
    ASSERT_TRUE(m_bank.DeleteCurrentLoop());
    EXPECT_EQ(m_player.PlayingLoop(), nullptr);
    EXPECT_FALSE(CManualTimers::Tick(m_player));
}

TEST_F(LoopBankRelease, ClearAllAndReplaceLeaveNothingPlayingOrCuedWhicheverLoopPlayed) {
    for (int nPlaying : {0, 3}) {
        for (bool bReplace : {false, true}) {
            m_player.Play(m_bank.Loop(nPlaying), &m_out, 120);
            m_player.Cue(m_bank.Loop(1), &m_out, 120);
            if (bReplace) {
                std::vector<std::unique_ptr<CLoop>> loops;
                for (int i = 0; i < 4; ++i)
                    loops.push_back(std::make_unique<CLoop>());
                m_bank.ReplaceLoops(std::move(loops));
                EXPECT_EQ(m_bank.Count(), 4);
            } else {
                m_bank.ClearAll();
                EXPECT_EQ(m_bank.Count(), 1);
                while (m_bank.Count() < 4)
                    m_bank.InsertLoop();
            }
            EXPECT_EQ(m_player.PlayingLoop(), nullptr) << nPlaying << (bReplace ? " replace" : "");
            EXPECT_EQ(m_player.CuedLoop(), nullptr) << nPlaying << (bReplace ? " replace" : "");
            EXPECT_EQ(m_bank.CurrentIndex(), 0);
        }
    }
}

TEST(LoopBankGoing, ABankThatGoesStopsTheLoopOfItsThatPlays) {
    CVirtualMidi midi(1);
    CManualTimers timers;
    CMidiOut out(0);
    CLoopPlayer player;
    auto pBank = std::make_unique<CLoopBank>(player);
    pBank->CurrentLoop().PutCell(0, 60, MakeCell(8, 72));
    player.Play(pBank->CurrentLoop(), &out, 120);
    CManualTimers::Tick(player);
    midi->ClearSent(0);
    pBank.reset();
    EXPECT_EQ(player.PlayingLoop(), nullptr);
    EXPECT_EQ(midi.Messages(), std::vector<DWORD>{CMidiOut::PackNoteOff(1, 60)});
}

} // namespace
