// End to end, played live: an instrument (a source client of the suite) plays control notes into
// the program's sequencer through the native JACK backend on a private server with the dummy
// driver, at several periods, while the bank plays to a recording client. The engine runs in
// JACK's cycle, so everything is checked to the frame: the loop started by a control note lays
// its steps from the frame the note came at, the cued loop takes over at the pass end the cue came
// before, the stop note switches every note off at its own frame, and what is not a control note
// is echoed on the output channel at the frame it was played.
#include "core/Loop.h"
#include "e2e/JackBackend.h"
#include "e2e/JackMidiRecorder.h"
#include "e2e/JackMidiSource.h"
#include "e2e/JackServer.h"
#include "e2e/SkippedCycles.h"
#include "e2e/StepGrid.h"
#include "midi/DeviceNames.h"
#include "platform/system/JackMidiBackend.h"
#include "platform/system/UiThreadWake.h"
#include "support/MachineRequirement.h"
#include "support/MessageBoxScript.h"
#include "support/system/PumpUiThread.h"
#include "support/system/VirtualMidiBackend.h"
#include "ui/MainWnd.h"
#include "ui/SequencerApp.h"

#include <gtest/gtest.h>

#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <set>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Events = std::vector<CJackMidiRecorder::Event>;
// A message and the frame it came at.
using Timed = std::pair<std::uint32_t, std::int64_t>;

// The fastest tempo, for a short test: 750 frames a step at 48 kHz, 500 ms a pass.
constexpr int kTempo = 480;
constexpr int kInChannel = 1;
constexpr int kOutChannel = 3;
constexpr int kOut = kOutChannel - 1; // in a status byte
constexpr int kStartNote = 48;        // 48 cues loop 0, 49 loop 1, 50 is the stop note
constexpr int kEchoNote = 30;         // below the control range
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kControlChange = 0xB0;
constexpr std::uint32_t kKindMask = 0xF0;
constexpr std::uint32_t kChannelMask = 0x0F;
constexpr auto kConnectTimeout = 5s;
// Loose, for a loaded machine; waited out only when something never comes.
constexpr auto kEventTimeout = 10s;
// Steps of the stopped loop's grid watched for a note that should not come.
constexpr int kStepsWatchedAfterStop = 4;
// Steps of loop 1 heard before the stop note is played.
constexpr long kStepsOfLoop1 = 4;

// Loop 0: a note over the whole pass and one on the last step, both sounding at the hand-over.
constexpr int kLongNote0 = 60;
constexpr int kLastStepNote0 = 62;
// Loop 1: a note on every step and one longer than the loop, sounding at the stop.
constexpr int kEveryStepNote1 = 72;
constexpr int kLongNote1 = 74;

std::uint32_t Pack(int nStatus, int nData1, int nData2) {
    return static_cast<std::uint32_t>(nStatus | (nData1 << 8) | (nData2 << 16));
}
int Kind(const CJackMidiRecorder::Event& e) {
    return static_cast<int>(e.nMsg & kKindMask);
}
int ChannelOf(const CJackMidiRecorder::Event& e) {
    return static_cast<int>(e.nMsg & kChannelMask);
}
int NoteOf(const CJackMidiRecorder::Event& e) {
    return static_cast<int>((e.nMsg >> 8) & 0x7F);
}
int VelocityOf(const CJackMidiRecorder::Event& e) {
    return static_cast<int>((e.nMsg >> 16) & 0x7F);
}
bool IsNoteOn(const CJackMidiRecorder::Event& e) {
    return Kind(e) == kNoteOn && VelocityOf(e) != 0;
}
bool IsNoteOff(const CJackMidiRecorder::Event& e) {
    return Kind(e) == kNoteOff || (Kind(e) == kNoteOn && VelocityOf(e) == 0);
}
bool IsLoopNote(const CJackMidiRecorder::Event& e) {
    static const std::set<int> loopNotes{kLongNote0, kLastStepNote0, kEveryStepNote1, kLongNote1};
    return (Kind(e) == kNoteOn || Kind(e) == kNoteOff) && loopNotes.contains(NoteOf(e));
}
auto IsNoteOnOf(int nNote) {
    return [nNote](const CJackMidiRecorder::Event& e) {
        return IsNoteOn(e) && NoteOf(e) == nNote && ChannelOf(e) == kOut;
    };
}

// The first event from index nFrom on that matches, or -1.
template <class Match> int Find(const Events& events, std::size_t nFrom, Match match) {
    for (std::size_t i = nFrom; i < events.size(); ++i)
        if (match(events[i]))
            return static_cast<int>(i);
    return -1;
}

// Notes sounding after the first n events (by channel and note), with the count of their
// note-ons left unmatched.
std::map<std::pair<int, int>, int> Sounding(const Events& events, std::size_t n) {
    std::map<std::pair<int, int>, int> sounding;
    for (std::size_t i = 0; i < n && i < events.size(); ++i) {
        const auto key = std::make_pair(ChannelOf(events[i]), NoteOf(events[i]));
        if (IsNoteOn(events[i]))
            ++sounding[key];
        else if (IsNoteOff(events[i]) && sounding[key] > 0)
            --sounding[key];
    }
    std::erase_if(sounding, [](const auto& entry) { return entry.second == 0; });
    return sounding;
}

class JackLivePlay : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        m_pServer = std::make_unique<CJackServer>(GetParam());
        VX_REQUIRE_JACK_SERVER(*m_pServer);
        EnsureQtApplication();
        m_pSource = std::make_unique<CJackMidiSource>(m_pServer->Name());
        m_pRecorder = std::make_unique<CJackMidiRecorder>(m_pServer->Name());
        ASSERT_TRUE(m_pSource->IsOpen() && m_pRecorder->IsOpen());
        m_pBackend = OpenAnsweredJackBackend();
        ASSERT_TRUE(m_pBackend->IsConnected());
        SetMidiBackend(m_pBackend);
        CUiThreadWake::Instance().RunWoken(); // nothing an earlier test woke reaches this one
        m_nSampleRate = jack_get_sample_rate(m_pRecorder->Client());

        // The real window, whose sequencer owns the input port.
        m_pWnd = std::make_unique<CMainWnd>();
        m_pWnd->show();
        CSequencer& sequencer = m_pWnd->Sequencer();
        sequencer.SetInChannel(kInChannel);
        sequencer.SetOutChannel(kOutChannel);
        sequencer.SetStartNote(kStartNote);
        sequencer.SetEcho(true);
        sequencer.SetTempo(kTempo);
        // A second loop; both are empty, so which index the new one takes does not matter.
        ASSERT_TRUE(Bank().InsertLoop());
        CLoop& loop0 = Bank().Loop(0);
        loop0.PutCell(0, kLongNote0, MakeCell(kStepsPerBar, 80));
        loop0.PutCell(kStepsPerBar - 1, kLastStepNote0, MakeCell(1, 90));
        CLoop& loop1 = Bank().Loop(1);
        for (int nStep = 0; nStep < kStepsPerBar; ++nStep)
            loop1.PutCell(nStep, kEveryStepNote1, MakeCell(1, 100));
        loop1.PutCell(0, kLongNote1, MakeCell(200, 70));

        // Devices chosen by name: the lists hold whatever else the server has.
        const int nOut = FindOutputDevice(m_pRecorder->PortName(), -1);
        const int nIn = FindInputDevice(m_pSource->PortName(), -1);
        ASSERT_GE(nOut, 0) << "the recorder is not listed as an output device";
        ASSERT_GE(nIn, 0) << "the source is not listed as an input device";
        ASSERT_TRUE(m_pWnd->SelectMidiOut(nOut));
        ASSERT_TRUE(m_pWnd->SelectMidiIn(nIn));
        ASSERT_TRUE(m_pRecorder->WaitForConnection(true, kConnectTimeout));
        ASSERT_TRUE(m_pSource->WaitForConnection(true, kConnectTimeout));
        m_pChecks.emplace(*m_pRecorder);
    }

    void TearDown() override {
        if (m_pWnd)
            m_pWnd->Sequencer().StopPlaying();
        m_pWnd.reset(); // closes the ports while the server still runs
        SetMidiBackend(std::make_shared<CVirtualMidiBackend>());
        m_pBackend.reset();
        m_pRecorder.reset();
        m_pSource.reset();
        m_pServer.reset();
        CUiThreadWake::Instance().RunWoken();
    }

    // Queues the events on the source; the index the first of them has there.
    std::size_t Play(std::initializer_list<std::initializer_list<std::uint8_t>> events) {
        const std::size_t nFirst = m_pSource->Queued();
        for (const auto& e : events)
            EXPECT_TRUE(m_pSource->Play(e));
        return nFirst;
    }

    // Plays the user-interface thread's part, dispatching the engine's wake-ups to the window,
    // until the condition holds; false when it did not within kEventTimeout.
    template <class Condition> bool PumpUntil(Condition bDone) {
        return PumpUiThreadUntil(bDone, kEventTimeout);
    }
    // Pumps until the recorder holds an event from index nFrom on that matches; its index.
    template <class Match> int PumpUntilRecorded(std::size_t nFrom, Match match) {
        int n = -1;
        PumpUntil([&] {
            n = Find(m_pRecorder->Events(), nFrom, match);
            return n >= 0;
        });
        return n;
    }
    // The frame the source wrote its event n at, once it has.
    std::int64_t WrittenFrame(std::size_t n) {
        EXPECT_TRUE(PumpUntil([&] { return m_pSource->Written() > n; }));
        return m_pSource->Written() > n ? m_pSource->WrittenFrame(n) : -1;
    }

    // A cycle the server skipped (an xrun) loses what the clients had in it, the program's input
    // and output included, or moves it to a later cycle. The frames and messages below are
    // exact, so a mismatch fails the test, but for one that follows such a cycle: that is
    // reported and waived, and the test ends skipped with it.
    CSkippedCycles& Checks() { return *m_pChecks; }
    template <class T>
    void ExpectExact(const T& actual, const T& expected, const std::string& what,
                     std::source_location where = std::source_location::current()) {
        Checks().ExpectEq(actual, expected, what, where);
    }
    std::string Xruns() const { return m_pChecks->Said(); }

    CLoopBank& Bank() const { return m_pWnd->Sequencer().Bank(); }
    const CLoop* PlayingLoop() const { return m_pWnd->Sequencer().PlayingLoop(); }

    std::unique_ptr<CJackServer> m_pServer;
    std::unique_ptr<CJackMidiSource> m_pSource;
    std::unique_ptr<CJackMidiRecorder> m_pRecorder;
    std::shared_ptr<CJackMidiBackend> m_pBackend;
    CMessageBoxScript m_boxes;
    std::unique_ptr<CMainWnd> m_pWnd;
    std::int64_t m_nSampleRate = 0;
    std::optional<CSkippedCycles> m_pChecks;
};

TEST_P(JackLivePlay, ControlNotesCueAtThePassEndTheStopNoteEndsAllAndTheRestIsEchoed) {
    // The first control note starts loop 0 at once, its steps laid from the note's frame: the
    // loop's first step one step later.
    const std::size_t nStart = Play({{kNoteOn, kStartNote, 100}});
    const int nFirst0 = PumpUntilRecorded(0, IsNoteOnOf(kLongNote0));
    VX_ASSERT_CAME(nFirst0 >= 0, "loop 0 never began");
    ASSERT_EQ(PlayingLoop(), &Bank().Loop(0));
    const CStepGrid grid(WrittenFrame(nStart), m_nSampleRate, kTempo);
    ExpectExact<std::int64_t>(m_pRecorder->Events()[static_cast<std::size_t>(nFirst0)].nFrame,
                              grid.At(1), "loop 0's first step");

    // Loop 1 cued and its key let go (a velocity-0 note-on); the stop note on another channel,
    // which must not stop anything; then a note, its release and a control change to echo.
    const std::size_t nCue = Play({{kNoteOn, kStartNote + 1, 100},
                                   {kNoteOn, kStartNote + 1, 0},
                                   {kNoteOn | 1, kStartNote + 2, 100},
                                   {kNoteOn, kEchoNote, 90},
                                   {kNoteOff, kEchoNote, 0},
                                   {kControlChange, 7, 100}});
    const int nFirst1 = PumpUntilRecorded(0, IsNoteOnOf(kEveryStepNote1));
    VX_ASSERT_CAME(nFirst1 >= 0, "loop 1 never took over");
    Events events = m_pRecorder->Events();

    // The hand-over, at the first pass end after the cue's frame: loop 0's last step at the
    // grid's step 32 x m, loop 1's first at the next, both exact.
    const std::int64_t nPassSteps = kStepsPerBar;
    const std::int64_t nPassEnd =
        std::max<std::int64_t>(1, (grid.FirstStepAfter(WrittenFrame(nCue)) + nPassSteps - 1) /
                                      nPassSteps) *
        nPassSteps;
    int nLast0 = -1;
    for (int i = nFirst1 - 1; i >= 0 && nLast0 < 0; --i)
        if (IsNoteOnOf(kLastStepNote0)(events[static_cast<std::size_t>(i)]))
            nLast0 = i;
    VX_ASSERT_CAME(nLast0 >= 0, "loop 0's last step never played");
    const std::int64_t nLastFrame = events[static_cast<std::size_t>(nLast0)].nFrame;
    const std::int64_t nFirstFrame = events[static_cast<std::size_t>(nFirst1)].nFrame;
    ExpectExact(nLastFrame, grid.At(nPassEnd), "loop 0's last step");
    ExpectExact(nFirstFrame, grid.At(nPassEnd + 1), "loop 1's first step");
    ExpectExact(nFirstFrame - nLastFrame, grid.At(nPassEnd + 1) - grid.At(nPassEnd),
                "the hand-over's interval");
    const int nLong1 = Find(events, static_cast<std::size_t>(nLast0), IsNoteOnOf(kLongNote1));
    VX_ASSERT_CAME(nLong1 >= 0, "loop 1's long note never began");
    EXPECT_EQ(events[static_cast<std::size_t>(nLong1)].nFrame, nFirstFrame);
    // Loop 0 left nothing sounding, and its notes were switched off as it handed over.
    std::map<std::pair<int, int>, int> sounding0;
    for (const auto& [key, nCount] : Sounding(events, static_cast<std::size_t>(nFirst1)))
        if (key.second == kLongNote0 || key.second == kLastStepNote0)
            sounding0[key] = nCount;
    ExpectExact(sounding0, {}, "loop 0's notes left sounding");
    for (int i = nLast0; i < nFirst1; ++i) {
        const auto& e = events[static_cast<std::size_t>(i)];
        if (IsLoopNote(e) && IsNoteOff(e)) {
            EXPECT_EQ(e.nFrame, nLastFrame) << "a hand-over note-off off the last step";
        }
    }

    // Some steps of loop 1, then the stop note and its release.
    ASSERT_TRUE(PumpUntil([&] {
        const Events now = m_pRecorder->Events();
        return std::count_if(now.begin(), now.end(), IsNoteOnOf(kEveryStepNote1)) >= kStepsOfLoop1;
    })) << Xruns();
    ASSERT_EQ(PlayingLoop(), &Bank().Loop(1));
    const std::size_t nStopNote =
        Play({{kNoteOn, kStartNote + 2, 100}, {kNoteOn, kStartNote + 2, 0}});
    const auto isLongOff1 = [](const CJackMidiRecorder::Event& e) {
        return IsNoteOff(e) && NoteOf(e) == kLongNote1;
    };
    const int nStop = PumpUntilRecorded(static_cast<std::size_t>(nFirst1), isLongOff1);
    VX_ASSERT_CAME(nStop >= 0, "the stop note did not switch loop 1's long note off");
    EXPECT_EQ(PlayingLoop(), nullptr);
    // A few steps of the stopped loop's grid go by, on the server's clock, with nothing of it.
    const std::int64_t nStopFrame = WrittenFrame(nStopNote);
    const auto nWatchUntil = nStopFrame + grid.At(kStepsWatchedAfterStop) - grid.Origin();
    ASSERT_TRUE(PumpUntil([&] {
        return static_cast<std::int64_t>(m_pRecorder->CycleEnd()) > nWatchUntil &&
               m_pSource->Written() == m_pSource->Queued();
    }));
    // The source's last event, the stop note's release, is echoed last of all.
    const int nLastEcho = PumpUntilRecorded(static_cast<std::size_t>(nStop), [](const auto& e) {
        return e.nMsg == Pack(kNoteOn | kOut, kStartNote + 2, 0);
    });
    VX_ASSERT_CAME(nLastEcho >= 0, "the stop note's release was not echoed");
    events = m_pRecorder->Events();
    ExpectExact(Sounding(events, events.size()), {}, "notes left sounding at the stop");

    // Every note of the loops at the exact frame of a step of the one grid, but for those the
    // stop switched off, which go at the stop note's frame, and nothing of them after it.
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& e = events[i];
        if (!IsLoopNote(e))
            continue;
        const std::int64_t nFrame = e.nFrame;
        const bool bAtStop = IsNoteOff(e) && nFrame == nStopFrame;
        const std::string what =
            "loop note " + std::to_string(NoteOf(e)) + " at frame " + std::to_string(nFrame);
        Checks().Expect(bAtStop || grid.IsStepFrame(nFrame),
                        what + ", neither a step's nor the stop's");
        if (i > static_cast<std::size_t>(nStop))
            Checks().Expect(bAtStop, what + ", after the stop's note-offs");
    }
    ExpectExact<std::int64_t>(events[static_cast<std::size_t>(nStop)].nFrame, nStopFrame,
                              "the stop's note-off");

    // Everything else, in the order played, each at the frame it was played at, on the output
    // channel with its own data: the key releases of the control notes (velocity-0 note-ons), the
    // note and its release, the control change; never the control notes themselves, nor
    // anything on another channel.
    std::vector<Timed> echoed;
    for (const auto& e : events)
        if (!IsLoopNote(e))
            echoed.emplace_back(e.nMsg, e.nFrame);
    const std::vector<Timed> expected = {
        {Pack(kNoteOn | kOut, kStartNote + 1, 0), WrittenFrame(nCue + 1)},
        {Pack(kNoteOn | kOut, kEchoNote, 90), WrittenFrame(nCue + 3)},
        {Pack(kNoteOff | kOut, kEchoNote, 0), WrittenFrame(nCue + 4)},
        {Pack(kControlChange | kOut, 7, 100), WrittenFrame(nCue + 5)},
        {Pack(kNoteOn | kOut, kStartNote + 2, 0), WrittenFrame(nStopNote + 1)}};
    ExpectExact(echoed, expected, "the echoes and their frames");
    EXPECT_EQ(m_pBackend->DroppedCount(), 0u);
    EXPECT_TRUE(m_boxes.AskedBoxes().empty());
    if (Checks().AnyWaived())
        GTEST_SKIP() << Checks().Waived();
}

// A channel message with a status byte where a data byte belongs is no message a device sends:
// it is dropped and counted, and neither cues a loop nor is echoed, whatever its kind; what is
// well formed around it is echoed as ever.
TEST_P(JackLivePlay, MalformedChannelMessagesAreCountedAndNeitherEchoedNorCued) {
    const std::vector<std::vector<std::uint8_t>> malformed = {
        {kNoteOn | 1, 0x23, 0xF8},   // the fuzzed note-on whose velocity is a clock
        {kNoteOn, 0xF8, 0x7F},       // and one whose note is
        {kNoteOn, kStartNote, 0xFF}, // a control note with a reset for its velocity
        {kNoteOn, 0x90, 100},        // a note-on for its note
        {kNoteOff, kEchoNote, 0xFA}, // a start for its velocity
        {kControlChange, 7, 0xFC},   // a stop for its value
        {0xC0, 0xFE},                // program change, active sensing for its program
        {0xE0, 0x80, 0x80},          // pitch bend, a status for both bytes
        {kNoteOn, kStartNote},       // cut short
    };
    const std::size_t nMalformedBefore = m_pBackend->MalformedCount();
    for (const auto& e : malformed)
        EXPECT_TRUE(m_pSource->Play(e.data(), e.size()));
    Play({{kNoteOn, kEchoNote, 90}, {kNoteOff, kEchoNote, 0}});
    const int nLast = PumpUntilRecorded(
        0, [](const auto& e) { return e.nMsg == Pack(kNoteOff | kOut, kEchoNote, 0); });
    VX_ASSERT_CAME(nLast >= 0, "the well-formed note after the malformed ones was not echoed");
    ASSERT_TRUE(PumpUntil([&] { return m_pSource->Written() == m_pSource->Queued(); }));
    // Anything echoed of the malformed ones would have come before the note that followed them.
    const Events events = m_pRecorder->Events();
    std::vector<std::uint32_t> echoed;
    for (const auto& e : events)
        echoed.push_back(e.nMsg);
    EXPECT_EQ(echoed, (std::vector<std::uint32_t>{Pack(kNoteOn | kOut, kEchoNote, 90),
                                                  Pack(kNoteOff | kOut, kEchoNote, 0)}));
    EXPECT_EQ(m_pBackend->MalformedCount() - nMalformedBefore, malformed.size());
    EXPECT_EQ(PlayingLoop(), nullptr) << "a malformed control note cued a loop";
    EXPECT_TRUE(m_boxes.AskedBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Periods, JackLivePlay, ::testing::Values(64, 256, 1024),
                         [](const auto& param) { return "Frames" + std::to_string(param.param); });

} // namespace
