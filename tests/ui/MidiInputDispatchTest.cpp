// MIDI input on the main window with the settings dialog closed: control notes cue loops or stop
// playback, other messages on the input channel are echoed on the output channel.
#include "core/Loop.h"
#include "midi/MidiOut.h"
#include "support/ManualTimers.h"
#include "support/VirtualMidi.h"
#include "ui/MainWnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CInputMainWnd : public CMainWnd {
public:
    using CMainWnd::OnMidiInData;
};

constexpr int kInChannel = 2;
constexpr int kOutChannel = 10;
constexpr int kStartNote = 36;
constexpr int kLoops = 4;

DWORD Msg(int nStatus, int nData1, int nData2 = 0) {
    return static_cast<DWORD>(nStatus | (nData1 << 8) | (nData2 << 16));
}

class MidiInputDispatch : public ::testing::Test {
protected:
    CVirtualMidi m_midi{1};
    CManualTimers m_timers;
    CInputMainWnd m_wnd;

    void SetUp() override {
        m_wnd.CreateLoops();
        m_wnd.SelectMidiOut(0);
        while (m_wnd.m_nLoops < kLoops)
            m_wnd.m_apLoops[m_wnd.m_nLoops++] = m_wnd.NewLoop();
        m_wnd.m_nInChannel = kInChannel;
        m_wnd.m_nOutChannel = kOutChannel;
        m_wnd.m_nStartNote = kStartNote;
        m_midi->ClearSent(0);
    }
    void TearDown() override { CLoop::StopPlaying(); }

    void Receive(DWORD dwMsg) { m_wnd.OnMidiInData(0, static_cast<LPARAM>(dwMsg)); }
    int Index(const CLoop* pLoop) const {
        for (int i = 0; i < m_wnd.m_nLoops; ++i)
            if (m_wnd.m_apLoops[i].get() == pLoop)
                return i;
        return -1;
    }
};

struct DispatchCase {
    const char* name;
    DWORD dwIn;
    bool bEcho;
    int nPlayingBefore; // -1: nothing plays
    int nPlayingAfter;  // -1: nothing plays
    int nCueAfter;      // the playing loop's cue, -1: none
    std::vector<DWORD> echoed;
};

class MidiInputDispatchCases : public MidiInputDispatch,
                               public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(MidiInputDispatchCases, EachMessageHasItsEffect) {
    const DispatchCase& c = GetParam();
    m_wnd.m_bEcho = c.bEcho ? TRUE : FALSE;
    if (c.nPlayingBefore >= 0)
        m_wnd.m_apLoops[c.nPlayingBefore]->Play(m_wnd.m_pMidiOut.get(), 120);
    m_midi->ClearSent(0);
    Receive(c.dwIn);
    CLoop* pPlaying = CLoop::PlayingLoop();
    EXPECT_EQ(Index(pPlaying), c.nPlayingAfter);
    EXPECT_EQ(pPlaying ? Index(pPlaying->m_pNext) : -1, c.nCueAfter);
    EXPECT_EQ(m_midi.Messages(), c.echoed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MidiInputDispatchCases,
    ::testing::Values(
        DispatchCase{"FirstControlNoteStartsLoop0", Msg(0x91, 36, 100), true, -1, 0, -1, {}},
        DispatchCase{"ControlNoteCuesLoop3WhileLoop0Plays", Msg(0x91, 39, 100), true, 0, 0, 3, {}},
        DispatchCase{"StopNoteStops", Msg(0x91, 40, 100), true, 1, -1, -1, {}},
        DispatchCase{
            "NoteBelowTheRangeIsEchoed", Msg(0x91, 35, 90), true, -1, -1, -1, {Msg(0x99, 35, 90)}},
        DispatchCase{
            "NoteAboveTheRangeIsEchoed", Msg(0x91, 41, 90), true, -1, -1, -1, {Msg(0x99, 41, 90)}},
        DispatchCase{"WithoutEchoNothingGoesOut", Msg(0x91, 41, 90), false, -1, -1, -1, {}},
        DispatchCase{
            "OtherChannelIsDroppedEvenInTheRange", Msg(0x90, 36, 100), true, -1, -1, -1, {}},
        DispatchCase{
            "NoteOffOfAControlNoteIsEchoed", Msg(0x81, 36, 0), true, 0, 0, -1, {Msg(0x89, 36, 0)}},
        DispatchCase{
            "VelocityZeroIsAReleaseNotACue", Msg(0x91, 36, 0), true, 1, 1, -1, {Msg(0x99, 36, 0)}},
        DispatchCase{"VelocityZeroStopNoteDoesNotStop", Msg(0x91, 40, 0), false, 1, 1, -1, {}},
        DispatchCase{
            "ControlChangeMovesChannel", Msg(0xB1, 7, 100), true, -1, -1, -1, {Msg(0xB9, 7, 100)}},
        DispatchCase{"ProgramChangeKeepsItsOneDataByte",
                     Msg(0xC1, 5, 0x33),
                     true,
                     -1,
                     -1,
                     -1,
                     {Msg(0xC9, 5)}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A system message's low four bits are part of what it is, not a channel: with the input channel
// set to match them, as a channel test alone would let it through, it is still neither echoed
// (it would go out as another message) nor taken for anything else.
TEST_F(MidiInputDispatch, NoSystemMessageIsEchoedWhateverTheInputChannel) {
    m_wnd.m_bEcho = TRUE;
    m_wnd.m_apLoops[0]->Play(m_wnd.m_pMidiOut.get(), 120);
    for (int nStatus = 0xF0; nStatus <= 0xFF; ++nStatus) {
        m_wnd.m_nInChannel = (nStatus & 0x0F) + 1;
        m_midi->ClearSent(0);
        // Data bytes that would name a control note, for the kinds that carry data.
        Receive(Msg(nStatus, kStartNote, 100));
        EXPECT_EQ(m_midi.Messages(), std::vector<DWORD>{}) << std::hex << nStatus;
        EXPECT_EQ(Index(CLoop::PlayingLoop()), 0) << std::hex << nStatus;
        EXPECT_EQ(CLoop::PlayingLoop()->m_pNext, nullptr) << std::hex << nStatus;
    }
}

TEST_F(MidiInputDispatch, With128LoopsFromNote0EveryNoteCuesAndNoneStops) {
    while (m_wnd.m_nLoops < kMaxLoops)
        m_wnd.m_apLoops[m_wnd.m_nLoops++] = m_wnd.NewLoop();
    m_wnd.m_nStartNote = 0;
    m_wnd.m_apLoops[0]->Play(m_wnd.m_pMidiOut.get(), 120);
    for (int n = 0; n < 128; ++n) {
        Receive(Msg(0x91, n, 64));
        ASSERT_EQ(Index(CLoop::PlayingLoop()), 0) << n;
        EXPECT_EQ(Index(CLoop::PlayingLoop()->m_pNext), n);
    }
}

} // namespace
