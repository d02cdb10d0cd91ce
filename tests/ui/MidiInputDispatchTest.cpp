// MIDI input on the main window with the settings dialog closed: what is played on the input
// device the window chose is judged by the engine as it comes, in arrival order (control notes
// cue loops, other messages on the input channel are echoed on the output channel; the rules
// themselves are tested on the sequencer), and shown to the window once a message when it drains
// the engine's events.
#include "core/Loop.h"
#include "platform/system/UiThreadWake.h"
#include "support/ManualTimers.h"
#include "support/VirtualMidi.h"
#include "ui/MainWnd.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts what the sequencer shows the window, and shows it as the window does.
class CInputMainWnd : public CMainWnd {
public:
    int m_nActivity = 0;

    void OnMidiActivity() override {
        ++m_nActivity;
        CMainWnd::OnMidiActivity();
    }
};

constexpr int kInChannel = 2;
constexpr int kOutChannel = 10;
constexpr int kStartNote = 36;
constexpr int kLoops = 4;

MidiMessage Msg(int nStatus, int nData1, int nData2 = 0) {
    return {static_cast<std::uint8_t>(nStatus), static_cast<std::uint8_t>(nData1),
            static_cast<std::uint8_t>(nData2)};
}

class MidiInputDispatch : public ::testing::Test {
protected:
    CVirtualMidi m_midi{1, 1};
    CManualTimers m_timers;
    CInputMainWnd m_wnd;

    void SetUp() override {
        CUiThreadWake::Instance()
            .RunWoken(); // nothing left over from an earlier test reaches this one
        ASSERT_TRUE(m_wnd.SelectMidiOut(0));
        ASSERT_TRUE(m_wnd.SelectMidiIn(0));
        CSequencer& seq = m_wnd.Sequencer();
        while (seq.Bank().Count() < kLoops)
            seq.Bank().InsertLoop();
        seq.SetInChannel(kInChannel);
        seq.SetOutChannel(kOutChannel);
        seq.SetStartNote(kStartNote);
        seq.SetEcho(true);
        m_midi->ClearSent(0);
    }
    void TearDown() override { m_wnd.Sequencer().StopPlaying(); }

    // The bank index of a loop, -1 for none.
    int Index(const CLoop* pLoop) const {
        const CLoopBank& bank = m_wnd.Sequencer().Bank();
        for (int i = 0; i < bank.Count(); ++i)
            if (&bank.Loop(i) == pLoop)
                return i;
        return -1;
    }
};

TEST_F(MidiInputDispatch, InputPlayedOnTheChosenDeviceCuesEchoesAndShowsInArrivalOrder) {
    // Loop 3 starts at once, nothing playing; loop 1 is cued behind it; the controller is echoed.
    // The engine judges each as it comes, with no turn of the user-interface thread's loop.
    for (const MidiMessage& message : {Msg(0x91, 39, 100), Msg(0x91, 37, 100), Msg(0xB1, 7, 100)})
        ASSERT_TRUE(m_midi->Inject(0, message));
    const CLoopPlayer& player = m_wnd.Sequencer().Player();
    EXPECT_EQ(Index(player.PlayingLoop()), 3);
    EXPECT_EQ(Index(player.CuedLoop()), 1);
    EXPECT_EQ(m_midi.Messages(), std::vector<MidiMessage>{Msg(0xB9, 7, 100)});
    EXPECT_EQ(m_wnd.m_nActivity, 0) << "shown before the window drained the engine's events";

    CUiThreadWake::Instance().RunWoken();
    EXPECT_EQ(m_wnd.m_nActivity, 3);
}

} // namespace
