// The bank and the player together: however a loop leaves the bank (deleted, cleared, replaced by
// an opened song, or the bank itself going), it neither plays nor stays cued, so the engine never
// reaches a freed loop; a control note cues by the bank's index as the bank stands, and an
// incoming Start plays the loop current as it stands.
#include "core/LoopBank.h"

#include "core/LoopPlayer.h"
#include "midi/MidiOut.h"
#include "support/VirtualMidi.h"
#include "support/system/ManualClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class LoopBankRelease : public ::testing::Test {
protected:
    CVirtualMidi m_midi{1};
    CManualClock m_clock;
    CMidiOut m_out{0};
    CLoopPlayer m_player{&m_clock};
    CLoopBank m_bank{m_player};

    void SetUp() override {
        m_player.SetOutput(&m_out);
        for (int i = 1; i < 4; ++i)
            m_bank.InsertLoop();
    }
};

TEST_F(LoopBankRelease, DeletingTheCuedLoopClearsTheCueAndThePlayingLoopGoesOn) {
    m_player.Play(m_bank.Loop(0), 120);
    m_bank.StepLoop(2);
    m_player.Cue(m_bank.CurrentLoop(), 120);
    ASSERT_TRUE(m_bank.DeleteCurrentLoop());
    EXPECT_EQ(m_player.CuedLoop(), nullptr);
    const CLoop* pLoop0 = &m_bank.Loop(0);
    m_clock.Ticks(kStepsPerBar);
    EXPECT_EQ(m_player.PlayingLoop(), pLoop0) << "loop 0 starts again from its first step";
    EXPECT_EQ(m_player.Position(), 0);
}

TEST_F(LoopBankRelease, DeletingThePlayingLoopStopsIt) {
    m_bank.StepLoop(1);
    m_player.Play(m_bank.CurrentLoop(), 120);
    ASSERT_TRUE(m_bank.DeleteCurrentLoop());
    EXPECT_EQ(m_player.PlayingLoop(), nullptr);
    EXPECT_FALSE(m_clock.Tick()) << "nothing plays: no step asked for";
}

TEST_F(LoopBankRelease, ClearAllAndReplaceLeaveNothingPlayingOrCuedWhicheverLoopPlayed) {
    for (int nPlaying : {0, 3}) {
        for (bool bReplace : {false, true}) {
            m_player.Play(m_bank.Loop(nPlaying), 120);
            m_player.Cue(m_bank.Loop(1), 120);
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
    CManualClock clock;
    CMidiOut out(0);
    CLoopPlayer player(&clock);
    player.SetOutput(&out);
    auto pBank = std::make_unique<CLoopBank>(player);
    pBank->CurrentLoop().PutCell(0, 60, MakeCell(8, 72));
    player.Play(pBank->CurrentLoop(), 120);
    clock.Tick();
    midi->ClearSent(0);
    pBank.reset();
    EXPECT_EQ(player.PlayingLoop(), nullptr);
    EXPECT_EQ(midi.Messages(), std::vector<MidiMessage>{MidiMessage::NoteOff(1, 60)});
}

// A control note cues by index the loop that stands there now: after an insert and a delete, the
// engine has been shown the bank as it is.
TEST_F(LoopBankRelease, AControlNoteCuesTheLoopAtItsIndexAsTheBankStandsNow) {
    InputRules rules;
    rules.nInChannel = 1;
    rules.nStartNote = 36;
    m_player.SetInputRules(rules);
    constexpr MidiMessage kCueLoop2 = MidiMessage::NoteOn(1, 38, 100);
    const CLoop* pBefore = &m_bank.Loop(2);
    m_bank.InsertLoop(); // at index 0: the old loop 2 is now 3
    m_player.Input(kCueLoop2);
    EXPECT_EQ(m_player.PlayingLoop(), &m_bank.Loop(2));
    EXPECT_NE(m_player.PlayingLoop(), pBefore);
    m_player.Stop();
    m_bank.StepLoop(2);
    ASSERT_TRUE(m_bank.DeleteCurrentLoop());
    m_player.Input(kCueLoop2);
    EXPECT_EQ(m_player.PlayingLoop(), pBefore) << "the loop that moved down into index 2";
}

TEST_F(LoopBankRelease, AnIncomingStartPlaysTheLoopThatIsCurrentNow) {
    constexpr MidiMessage kClock = MidiMessage::Status(MidiStatus::kClock);
    constexpr MidiMessage kStart = MidiMessage::Status(MidiStatus::kStart);
    m_player.SetFollowClock(true);
    for (const int d : {2, -3, 1}) { // the last from 3 to 0, going round
        m_bank.StepLoop(d);
        m_player.Input(kStart);
        m_player.Input(kClock);
        EXPECT_EQ(m_player.PlayingLoop(), &m_bank.CurrentLoop())
            << "current " << m_bank.CurrentIndex();
        m_player.Stop();
    }
}

} // namespace
