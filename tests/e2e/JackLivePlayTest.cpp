// End to end, played live: an instrument (a source client of the suite) plays control notes into
// the program's sequencer through the native JACK backend on a private server with the dummy
// driver, while the bank plays to a recording client. The recorder sees the cued loop take over
// exactly at the end of the pass, the stop note end playback with every note switched off, and what
// is not a control note echoed on the output channel as it was played.
#include "core/Loop.h"
#include "e2e/JackMidiRecorder.h"
#include "e2e/JackMidiSource.h"
#include "e2e/JackServer.h"
#include "midi/DeviceNames.h"
#include "platform/system/JackMidiBackend.h"
#include "platform/system/MMSystem.h"
#include "platform/system/PostQueue.h"
#include "platform/system/WindowRegistry.h"
#include "platform/windowing/UiThread.h"
#include "support/MachineRequirement.h"
#include "support/MessageBoxScript.h"
#include "support/system/VirtualMidiBackend.h"
#include "ui/MainWnd.h"

#include <gtest/gtest.h>

#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <poll.h>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Events = std::vector<CJackMidiRecorder::Event>;

// The fastest tempo, for a short test: 60,000,000 / (480 x 8) = 15,625 us a step, 500 ms a pass.
constexpr int kTempo = 480;
constexpr double kUsPerMinute = 60000000;
constexpr double kUsPerSecond = 1000000;
constexpr int kInChannel = 1;
constexpr int kOutChannel = 3;
constexpr int kStartNote = 48; // 48 cues loop 0, 49 loop 1, 50 is the stop note
constexpr int kEchoNote = 30;  // below the control range
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kControlChange = 0xB0;
constexpr std::uint32_t kKindMask = 0xF0;
// Both ends of the hand-over are ticks of one timer grid, stamped with their deadlines and
// written at those deadlines plus a constant latency: at the receiver they are one step apart
// but for the rounding of each to a frame and the server's estimate of its cycle times.
constexpr double kFrameTolerance = 2;
constexpr auto kConnectTimeout = 5s;
// Loose, for a loaded machine; waited out only when something never comes.
constexpr auto kEventTimeout = 10s;
// Steps of the stopped loop's grid watched for a note that should not come.
constexpr int kStepsWatchedAfterStop = 4;

// Loop 0: a note over the whole pass and one on the last step, both sounding at the hand-over.
constexpr int kLongNote0 = 60;
constexpr int kLastStepNote0 = 62;
// Loop 1: a note on every step and one longer than the loop, sounding at the stop.
constexpr int kEveryStepNote1 = 72;
constexpr int kLongNote1 = 74;

DWORD Pack(int nStatus, int nData1, int nData2) {
    return static_cast<DWORD>(nStatus | (nData1 << 8) | (nData2 << 16));
}
int Kind(const CJackMidiRecorder::Event& e) {
    return static_cast<int>(e.dwMsg & kKindMask);
}
int NoteOf(const CJackMidiRecorder::Event& e) {
    return static_cast<int>((e.dwMsg >> 8) & 0x7F);
}
int VelocityOf(const CJackMidiRecorder::Event& e) {
    return static_cast<int>((e.dwMsg >> 16) & 0x7F);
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
        const auto key =
            std::make_pair(static_cast<int>(events[i].dwMsg & 0x0F), NoteOf(events[i]));
        if (IsNoteOn(events[i]))
            ++sounding[key];
        else if (IsNoteOff(events[i]) && sounding[key] > 0)
            --sounding[key];
    }
    std::erase_if(sounding, [](const auto& entry) { return entry.second == 0; });
    return sounding;
}

class JackLivePlay : public ::testing::Test {
protected:
    void SetUp() override {
        VX_REQUIRE_JACK_SERVER(m_server);
        EnsureQtApplication();
        m_pSource = std::make_unique<CJackMidiSource>(m_server.Name());
        m_pRecorder = std::make_unique<CJackMidiRecorder>(m_server.Name());
        ASSERT_TRUE(m_pSource->IsOpen() && m_pRecorder->IsOpen());
        m_pBackend = std::make_shared<CJackMidiBackend>();
        ASSERT_TRUE(m_pBackend->IsConnected());
        SetMidiBackend(m_pBackend);
        DispatchPostedMessages(); // nothing an earlier test posted reaches this one
        m_dSampleRate = jack_get_sample_rate(m_pRecorder->Client());
        m_dFramesPerStep = m_dSampleRate * kUsPerMinute / (kTempo * kStepsPerBeat) / kUsPerSecond;

        // The real window, whose sequencer has an inbox of its own that the input port delivers
        // to.
        m_pWnd = std::make_unique<CMainWnd>();
        ASSERT_TRUE(m_pWnd->Create(nullptr, kMainTitle, WS_SYSMENU,
                                   RECT{0, 0, kScreenWidth, kScreenHeight}));
        CSequencer& sequencer = m_pWnd->Sequencer();
        ASSERT_NE(CWindowRegistry::Instance().Find(sequencer.Inbox()), nullptr);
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
    }

    void TearDown() override {
        if (m_pWnd)
            m_pWnd->Sequencer().StopPlaying();
        m_pWnd.reset(); // closes the ports while the server still runs
        SetMidiBackend(std::make_shared<CVirtualMidiBackend>());
        m_pBackend.reset();
        m_pRecorder.reset();
        m_pSource.reset();
        DispatchPostedMessages();
    }

    void Play(std::initializer_list<std::initializer_list<std::uint8_t>> events) {
        for (const auto& e : events)
            ASSERT_TRUE(m_pSource->Play(e));
    }

    // Plays the user-interface thread's part, dispatching what input posts to the sequencer,
    // until the condition holds; false when it did not within kEventTimeout.
    template <class Condition> bool PumpUntil(Condition bDone) {
        constexpr int kPollMs = 1;
        const auto giveUp = Clock::now() + kEventTimeout;
        for (;;) {
            DispatchPostedMessages();
            if (bDone())
                return true;
            if (Clock::now() >= giveUp)
                return false;
            pollfd fd{CPostQueue::Instance().WakeFd(), POLLIN, 0};
            poll(&fd, 1, kPollMs);
        }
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

    // For a failure's message: a cycle the server skipped loses that cycle's MIDI.
    std::string Xruns() const {
        return "; cycles the server skipped so far: " + std::to_string(m_pRecorder->XrunCount());
    }

    CLoopBank& Bank() const { return m_pWnd->Sequencer().Bank(); }
    const CLoop* PlayingLoop() const { return m_pWnd->Sequencer().PlayingLoop(); }

    std::int64_t FrameOf(const CJackMidiRecorder::Event& e) const {
        return std::llround(e.dSeconds * m_dSampleRate);
    }

    CJackServer m_server;
    std::unique_ptr<CJackMidiSource> m_pSource;
    std::unique_ptr<CJackMidiRecorder> m_pRecorder;
    std::shared_ptr<CJackMidiBackend> m_pBackend;
    CMessageBoxScript m_boxes;
    std::unique_ptr<CMainWnd> m_pWnd;
    double m_dSampleRate = 0;
    double m_dFramesPerStep = 0;
};

TEST_F(JackLivePlay, ControlNotesCueAtThePassEndTheStopNoteEndsAllAndTheRestIsEchoed) {
    const auto isNoteOn = [](int nNote) {
        return [nNote](const CJackMidiRecorder::Event& e) {
            return IsNoteOn(e) && NoteOf(e) == nNote &&
                   static_cast<int>(e.dwMsg & 0x0F) == kOutChannel - 1;
        };
    };

    // The first control note starts loop 0 at once: nothing plays.
    Play({{kNoteOn, kStartNote, 100}});
    ASSERT_GE(PumpUntilRecorded(0, isNoteOn(kLongNote0)), 0) << "loop 0 never began" << Xruns();
    ASSERT_EQ(PlayingLoop(), &Bank().Loop(0));

    // Loop 1 cued and its key let go (a velocity-0 note-on); the stop note on another channel,
    // which must not stop anything; then a note, its release and a control change to echo.
    Play({{kNoteOn, kStartNote + 1, 100},
          {kNoteOn, kStartNote + 1, 0},
          {kNoteOn | 1, kStartNote + 2, 100},
          {kNoteOn, kEchoNote, 90},
          {kNoteOff, kEchoNote, 0},
          {kControlChange, 7, 100}});
    const int nFirst1 = PumpUntilRecorded(0, isNoteOn(kEveryStepNote1));
    ASSERT_GE(nFirst1, 0) << "loop 1 never took over" << Xruns();
    Events events = m_pRecorder->Events();

    // The hand-over: loop 1's first step one step period after loop 0's last, on one grid.
    int nLast0 = -1;
    for (int i = nFirst1 - 1; i >= 0 && nLast0 < 0; --i)
        if (isNoteOn(kLastStepNote0)(events[static_cast<std::size_t>(i)]))
            nLast0 = i;
    ASSERT_GE(nLast0, 0) << "loop 0's last step never played" << Xruns();
    const auto nLastFrame = FrameOf(events[static_cast<std::size_t>(nLast0)]);
    const auto nFirstFrame = FrameOf(events[static_cast<std::size_t>(nFirst1)]);
    EXPECT_NEAR(static_cast<double>(nFirstFrame - nLastFrame), m_dFramesPerStep, kFrameTolerance)
        << "late messages: " << m_pBackend->LateCount() << Xruns();
    const int nLong1 = Find(events, static_cast<std::size_t>(nLast0), isNoteOn(kLongNote1));
    ASSERT_GE(nLong1, 0);
    EXPECT_EQ(FrameOf(events[static_cast<std::size_t>(nLong1)]), nFirstFrame);
    // Loop 0 left nothing sounding, and its notes were switched off as it handed over.
    std::map<std::pair<int, int>, int> sounding0;
    for (const auto& [key, nCount] : Sounding(events, static_cast<std::size_t>(nFirst1)))
        if (key.second == kLongNote0 || key.second == kLastStepNote0)
            sounding0[key] = nCount;
    EXPECT_TRUE(sounding0.empty()) << "loop 0 left notes sounding";
    for (int i = nLast0; i < nFirst1; ++i) {
        const auto& e = events[static_cast<std::size_t>(i)];
        if (IsLoopNote(e) && IsNoteOff(e)) {
            EXPECT_EQ(FrameOf(e), nLastFrame) << "a hand-over note-off off the last step";
        }
    }

    // Some steps of loop 1, then the stop note and its release.
    ASSERT_TRUE(PumpUntil([&] {
        const Events now = m_pRecorder->Events();
        return std::count_if(now.begin(), now.end(), isNoteOn(kEveryStepNote1)) >= 4;
    }));
    ASSERT_EQ(PlayingLoop(), &Bank().Loop(1));
    Play({{kNoteOn, kStartNote + 2, 100}, {kNoteOn, kStartNote + 2, 0}});
    const auto isLongOff1 = [](const CJackMidiRecorder::Event& e) {
        return IsNoteOff(e) && NoteOf(e) == kLongNote1;
    };
    const int nStop = PumpUntilRecorded(static_cast<std::size_t>(nFirst1), isLongOff1);
    ASSERT_GE(nStop, 0) << "the stop note did not switch loop 1's long note off" << Xruns();
    EXPECT_EQ(PlayingLoop(), nullptr);
    // A few steps of the stopped loop's grid go by, on the server's clock, with nothing of it.
    const auto nStopFrame = FrameOf(m_pRecorder->Events()[static_cast<std::size_t>(nStop)]);
    const auto nWatchUntil = nStopFrame + std::llround(kStepsWatchedAfterStop * m_dFramesPerStep);
    ASSERT_TRUE(PumpUntil([&] {
        return static_cast<std::int64_t>(jack_frame_time(m_pRecorder->Client())) > nWatchUntil &&
               m_pSource->Written() == m_pSource->Queued();
    }));
    // The source's last event, the stop note's release, is echoed last of all.
    ASSERT_GE(PumpUntilRecorded(static_cast<std::size_t>(nStop),
                                [](const auto& e) {
                                    return e.dwMsg ==
                                           Pack(kNoteOn | (kOutChannel - 1), kStartNote + 2, 0);
                                }),
              0);
    events = m_pRecorder->Events();
    EXPECT_TRUE(Sounding(events, events.size()).empty())
        << "notes left sounding at the stop" << Xruns();
    EXPECT_LT(Find(events, static_cast<std::size_t>(nStop) + 1,
                   [](const auto& e) { return IsLoopNote(e) && IsNoteOn(e); }),
              0)
        << "a loop note after the stop";

    // Everything else, in the order played, on the output channel with its own data: the key
    // releases of the control notes (velocity-0 note-ons), the note and its release, the control
    // change; never the control notes themselves, nor anything on another channel.
    std::vector<DWORD> echoed;
    for (const auto& e : events)
        if (!IsLoopNote(e))
            echoed.push_back(e.dwMsg);
    constexpr int kOut = kOutChannel - 1;
    const std::vector<DWORD> expected = {
        Pack(kNoteOn | kOut, kStartNote + 1, 0), Pack(kNoteOn | kOut, kEchoNote, 90),
        Pack(kNoteOff | kOut, kEchoNote, 0), Pack(kControlChange | kOut, 7, 100),
        Pack(kNoteOn | kOut, kStartNote + 2, 0)};
    EXPECT_EQ(echoed, expected) << Xruns();
    EXPECT_EQ(m_pBackend->DroppedCount(), 0u);
    EXPECT_TRUE(m_boxes.AskedBoxes().empty());
}

} // namespace
