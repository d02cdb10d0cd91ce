// End to end, MIDI clock through JACK: the program's sequencer on a private server (dummy driver,
// 48 kHz) plays to a recording client while a clock source of the suite's own plays into its
// input, every event at its exact frame.
//
// Clock out, at periods of 64, 256 and 1024 frames: song position 0 and Start at the frame
// playback starts, then every clock on the exact grid of its tempo (rounded as the engine rounds
// it), three to a step with the first on the step's frame, through a hand-over at the pass end and
// a tempo change; the stop's note-offs, then Stop, then nothing. A clock, Start, Continue, Stop or
// song position that comes in while the clock is not followed is neither echoed nor taken for
// anything.
//
// Clock in: at steady, drifting (2 % faster or slower over the run) and jittered (a millisecond
// each way) clocks at 120 beats a minute, with Start, Stop, Continue and a song position pointer,
// each step at the frame of the first of its three clocks; the tempo heard is the source's. A
// source that falls silent for two seconds without a Stop: the loop goes on at the last tempo
// from where the missing clock was due and follows the clocks again, at their phase and their
// count, when they come back, no step played twice or left out, no note left sounding.
#include "core/Loop.h"
#include "e2e/JackBackend.h"
#include "e2e/JackClockSource.h"
#include "e2e/JackDevices.h"
#include "e2e/JackMidiRecorder.h"
#include "e2e/JackServer.h"
#include "e2e/SkippedCycles.h"
#include "midi/DeviceNames.h"
#include "platform/system/JackMidiBackend.h"
#include "platform/system/UiThreadWake.h"
#include "support/MachineRequirement.h"
#include "support/system/PumpUiThread.h"
#include "support/system/VirtualMidiBackend.h"
#include "ui/MainWnd.h"
#include "ui/SequencerApp.h"

#include <gtest/gtest.h>

#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <poll.h>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Event = CJackClockSource::Event;

constexpr std::int64_t kFramesPerMinute = std::int64_t{CJackServer::kSampleRate} * 60;
constexpr std::int64_t kClocksPerBeat = 24;
constexpr std::int64_t kClocksPerStep = 3;
constexpr std::uint8_t kClock = 0xF8;
constexpr std::uint8_t kStart = 0xFA;
constexpr std::uint8_t kContinue = 0xFB;
constexpr std::uint8_t kStop = 0xFC;
constexpr std::uint8_t kSongPosition = 0xF2;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint32_t kStatusMask = 0xFF;
constexpr std::uint32_t kKindMask = 0xF0;
constexpr std::uint32_t kDataMask = 0x7F;
constexpr auto kConnectTimeout = 5s;
// Loose, for a loaded machine; waited out only when something never comes.
constexpr auto kTimeout = 10s;
// The source begins this long after the cycle it is told to play in.
constexpr jack_nframes_t kSourceLead = 2048;

struct Timed {
    std::uint32_t nMsg = 0;
    std::int64_t nFrame = 0;
};

std::uint32_t StatusOf(const Timed& t) {
    return t.nMsg & kStatusMask;
}
int NoteOf(const Timed& t) {
    return static_cast<int>((t.nMsg >> 8) & kDataMask);
}
bool IsNoteOn(const Timed& t) {
    return (t.nMsg & kKindMask) == kNoteOn && ((t.nMsg >> 16) & kDataMask) != 0;
}
bool IsNoteOff(const Timed& t) {
    return (t.nMsg & kKindMask) == kNoteOff ||
           ((t.nMsg & kKindMask) == kNoteOn && ((t.nMsg >> 16) & kDataMask) == 0);
}
std::size_t CountOf(const std::vector<Timed>& events, std::uint32_t nStatus) {
    return static_cast<std::size_t>(std::count_if(
        events.begin(), events.end(), [&](const Timed& t) { return StatusOf(t) == nStatus; }));
}
std::vector<std::int64_t> ClockFrames(const std::vector<Timed>& events) {
    std::vector<std::int64_t> frames;
    for (const Timed& t : events)
        if (StatusOf(t) == kClock)
            frames.push_back(t.nFrame);
    return frames;
}
// The notes an event list leaves sounding: note-ons with no note-off after them, by note.
std::map<int, int> Sounding(const std::vector<Timed>& events) {
    std::map<int, int> sounding;
    for (const Timed& t : events) {
        if (IsNoteOn(t))
            ++sounding[NoteOf(t)];
        else if (IsNoteOff(t) && sounding[NoteOf(t)] > 0)
            --sounding[NoteOf(t)];
    }
    std::erase_if(sounding, [](const auto& entry) { return entry.second == 0; });
    return sounding;
}

// The frame of tick k (24 a beat) of a grid laid at nOrigin, rounded down as the engine's grid
// rounds it: origin + k x frames a minute / (tempo x 24), counted in whole minutes and the rest.
std::int64_t TickAt(std::int64_t nOrigin, std::int64_t k, int nTempo) {
    const std::int64_t nTicksPerMinute = std::int64_t{nTempo} * kClocksPerBeat;
    return nOrigin + k / nTicksPerMinute * kFramesPerMinute +
           k % nTicksPerMinute * kFramesPerMinute / nTicksPerMinute;
}

std::string At(const char* pszWhat, std::size_t n) {
    return std::string(pszWhat) + " " + std::to_string(n);
}

// A private server of the period given, the source playing into the program's input and the
// program playing to the recorder, through the main window's sequencer.
class JackClockTest : public ::testing::Test {
protected:
    void Open(int nPeriod) {
        m_nPeriod = nPeriod;
        m_pServer = std::make_unique<CJackServer>(nPeriod);
        VX_REQUIRE_JACK_SERVER(*m_pServer);
        EnsureQtApplication();
        m_pSource = std::make_unique<CJackClockSource>(m_pServer->Name());
        m_pRecorder = std::make_unique<CJackMidiRecorder>(m_pServer->Name());
        ASSERT_TRUE(m_pSource->IsOpen() && m_pRecorder->IsOpen());
        m_pBackend = OpenAnsweredJackBackend();
        ASSERT_TRUE(m_pBackend->IsConnected());
        SetMidiBackend(m_pBackend);
        CUiThreadWake::Instance().RunWoken(); // nothing an earlier test woke reaches this one
        m_pWnd = std::make_unique<CMainWnd>();
        const int nOut = FindOutput(m_pRecorder->PortName());
        const int nIn = FindInput(m_pSource->PortName());
        ASSERT_GE(nOut, 0) << "the recorder is not listed as an output device";
        ASSERT_GE(nIn, 0) << "the source is not listed as an input device";
        ASSERT_TRUE(m_pWnd->SelectMidiOut(nOut));
        ASSERT_TRUE(m_pWnd->SelectMidiIn(nIn));
        ASSERT_TRUE(m_pRecorder->WaitForConnection(true, kConnectTimeout));
        ASSERT_TRUE(m_pSource->WaitForConnection(true, kConnectTimeout));
        m_pChecks = std::make_unique<CSkippedCycles>(*m_pRecorder);
    }
    void TearDown() override {
        if (m_pWnd)
            Seq().StopPlaying();
        m_pWnd.reset(); // closes the ports while the server still runs
        SetMidiBackend(std::make_shared<CVirtualMidiBackend>());
        m_pBackend.reset();
        m_pChecks.reset();
        m_pRecorder.reset();
        m_pSource.reset();
        m_pServer.reset();
        CUiThreadWake::Instance().RunWoken();
    }

    CSequencer& Seq() const { return m_pWnd->Sequencer(); }
    CLoopBank& Bank() const { return Seq().Bank(); }
    CSkippedCycles& Checks() const { return *m_pChecks; }

    std::vector<Timed> Recorded() const {
        std::vector<Timed> events;
        for (const auto& e : m_pRecorder->Events())
            events.push_back({e.nMsg, std::llround(e.dSeconds * CJackServer::kSampleRate)});
        return events;
    }
    std::vector<Timed> NoteOns() const {
        std::vector<Timed> ons;
        for (const Timed& t : Recorded())
            if (IsNoteOn(t))
                ons.push_back(t);
        return ons;
    }

    // Plays the user-interface thread's part, dispatching the engine's wake-ups to the window,
    // until the condition holds; false when it did not within kTimeout.
    template <class Condition> bool PumpUntil(Condition bDone) {
        return PumpUiThreadUntil(bDone, kTimeout);
    }
    // Until the recorder has run the cycles up to the frame, and one more.
    bool PumpPast(std::int64_t nFrame) {
        return PumpUntil([&] {
            return static_cast<std::int64_t>(jack_frame_time(m_pRecorder->Client())) >
                   nFrame + 2 * m_nPeriod;
        });
    }
    // The source's plan played whole, and heard to its last frame.
    bool PlayPlan(std::vector<Event> plan) {
        const std::int64_t nLast = plan.empty() ? 0 : plan.back().nFrame;
        return m_pSource->Play(std::move(plan), kSourceLead) &&
               PumpUntil([&] { return m_pSource->Done(); }) &&
               PumpPast(m_pSource->Origin() + nLast);
    }

    int m_nPeriod = 0;
    std::unique_ptr<CJackServer> m_pServer;
    std::unique_ptr<CJackClockSource> m_pSource;
    std::unique_ptr<CJackMidiRecorder> m_pRecorder;
    std::shared_ptr<CJackMidiBackend> m_pBackend;
    std::unique_ptr<CMainWnd> m_pWnd;
    std::unique_ptr<CSkippedCycles> m_pChecks;
};

std::string PeriodName(const ::testing::TestParamInfo<int>& info) {
    return "Frames" + std::to_string(info.param);
}

// Clock out.

constexpr int kFastTempo = 480; // a clock every 250 frames
constexpr int kSlowTempo = 130; // every 923.08 frames: the grid's rounding shows
constexpr int kEveryStepNote0 = 60;
constexpr int kLongNote0 = 62; // sounding at the hand-over
constexpr int kEveryStepNote1 = 72;
constexpr int kLongNote1 = 74; // sounding at the stop
constexpr int kLongNoteSteps = 200;
constexpr std::size_t kStepsBeforeTempoChange = 8; // of loop 1
constexpr std::size_t kStepsAfterTempoChange = 8;
constexpr int kInChannel = 1;
constexpr int kOutChannel = 2;
constexpr int kStartNote = 100; // the control notes, far above the note echoed
constexpr std::uint8_t kEchoNote = 30;

class JackClockOut : public JackClockTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        Open(GetParam());
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(Bank().InsertLoop());
        SelectLoop(0);
        CLoop& loop0 = Bank().Loop(0);
        CLoop& loop1 = Bank().Loop(1);
        for (int s = 0; s < kStepsPerBar; ++s) {
            loop0.PutCell(s, kEveryStepNote0, MakeCell(1, 100));
            loop1.PutCell(s, kEveryStepNote1, MakeCell(1, 100));
        }
        loop0.PutCell(0, kLongNote0, MakeCell(kLongNoteSteps, 90));
        loop1.PutCell(0, kLongNote1, MakeCell(kLongNoteSteps, 90));
        Seq().SetInChannel(kInChannel);
        Seq().SetOutChannel(kOutChannel);
        Seq().SetStartNote(kStartNote);
        Seq().SetTempo(kFastTempo);
        Seq().SetSendClock(true);
    }
    void SelectLoop(int i) {
        while (Bank().CurrentIndex() != i)
            Bank().StepLoop(1);
    }
    // The every-step notes played: one a step, in order.
    std::vector<Timed> Steps() const {
        std::vector<Timed> steps;
        for (const Timed& t : NoteOns())
            if (NoteOf(t) == kEveryStepNote0 || NoteOf(t) == kEveryStepNote1)
                steps.push_back(t);
        return steps;
    }
    std::size_t CountSteps(int nNote) const {
        const auto steps = Steps();
        return static_cast<std::size_t>(std::count_if(
            steps.begin(), steps.end(), [&](const Timed& t) { return NoteOf(t) == nNote; }));
    }
    // Stops playback and waits for the Stop and a few steps of nothing after it; its frame.
    std::int64_t StopAndListen() {
        Seq().StopPlaying();
        std::int64_t nStop = -1;
        PumpUntil([&] {
            for (const Timed& t : Recorded())
                if (StatusOf(t) == kStop)
                    nStop = t.nFrame;
            return nStop >= 0;
        });
        if (nStop >= 0)
            PumpPast(nStop + TickAt(0, kClocksPerStep * 4, kSlowTempo));
        return nStop;
    }
};

TEST_P(JackClockOut, StartThenEveryClockOnItsGridThroughAHandOverAndATempoChangeThenStop) {
    Seq().PlayCurrentLoop();
    Seq().CueLoop(1);
    VX_ASSERT_CAME(
        PumpUntil([&] { return CountSteps(kEveryStepNote1) >= kStepsBeforeTempoChange; }),
        "loop 1 never took over");
    SelectLoop(1);
    Seq().SetTempo(kSlowTempo);
    Seq().ApplyTempo();
    VX_ASSERT_CAME(PumpUntil([&] {
                       return CountSteps(kEveryStepNote1) >=
                              kStepsBeforeTempoChange + kStepsAfterTempoChange;
                   }),
                   "the steps at the new tempo never came");
    const std::int64_t nStopFrame = StopAndListen();
    VX_ASSERT_CAME(nStopFrame >= 0, "no Stop");
    const std::vector<Timed> events = Recorded();
    const std::vector<std::int64_t> clocks = ClockFrames(events);
    const std::vector<Timed> steps = Steps();
    const auto nPeriod = static_cast<std::int64_t>(m_nPeriod);

    // The start: song position 0, then Start, at the frame the engine took Play (a cycle's first);
    // the grid is laid there, its tick 3 the first step's.
    ASSERT_GE(events.size(), 2u);
    Checks().ExpectEq(events[0].nMsg, std::uint32_t{kSongPosition},
                      "the first message, song position 0");
    Checks().ExpectEq(events[1].nMsg, std::uint32_t{kStart}, "the second message, Start");
    const std::int64_t nOrigin = events[1].nFrame;
    Checks().ExpectEq(events[0].nFrame, nOrigin, "the song position's frame");
    Checks().Expect(nOrigin % nPeriod == 0, "Start off a cycle's first frame");
    Checks().ExpectEq(CountOf(events, kStart), std::size_t{1}, "Starts");
    Checks().ExpectEq(CountOf(events, kSongPosition), std::size_t{1}, "song positions");

    // Every clock on the first tempo's grid, over the hand-over, until the tempo changed.
    const std::size_t nStepsBefore = kStepsPerBar + kStepsBeforeTempoChange;
    std::size_t j = 0;
    while (j < clocks.size() && clocks[j] == TickAt(nOrigin, kClocksPerStep + j, kFastTempo))
        ++j;
    // (The change comes once the step before has been heard: after that step's first clock.)
    Checks().Expect(j > kClocksPerStep * (nStepsBefore - 1), At("a clock off the first grid:", j));
    VX_ASSERT_CAME(j > 0 && j < clocks.size(), "no clock at the new tempo");
    // The change taken at a cycle's first frame: the step due next one new step from there, the
    // clocks still due before it spread over that step; the ticks go on counting.
    const std::int64_t nTick = kClocksPerStep + static_cast<std::int64_t>(j);
    const std::int64_t nBase =
        (nTick + kClocksPerStep - 1) / kClocksPerStep * kClocksPerStep - kClocksPerStep;
    const std::int64_t nRetimed = clocks[j] - TickAt(0, nTick - nBase, kSlowTempo);
    Checks().Expect(nRetimed % nPeriod == 0 && nRetimed > clocks[j - 1] &&
                        nRetimed <= TickAt(nOrigin, nTick, kFastTempo),
                    "the tempo change's clock " + std::to_string(j) + " at " +
                        std::to_string(clocks[j]) + " is not on a grid laid at a cycle's start");
    for (std::size_t i = j; i < clocks.size(); ++i)
        Checks().ExpectEq(
            clocks[i],
            TickAt(nRetimed, kClocksPerStep + static_cast<std::int64_t>(i) - nBase, kSlowTempo),
            At("clock", i));

    // Each step on the first of its three clocks: loop 0's pass, then loop 1's from the pass end.
    VX_ASSERT_CAME(steps.size() >= nStepsBefore + kStepsAfterTempoChange, "steps lost");
    VX_ASSERT_CAME(clocks.size() >= kClocksPerStep * (steps.size() - 1) + 1, "clocks lost");
    for (std::size_t s = 0; s < steps.size(); ++s) {
        Checks().ExpectEq(steps[s].nFrame, clocks[kClocksPerStep * s], At("the frame of step", s));
        Checks().ExpectEq(NoteOf(steps[s]), s < kStepsPerBar ? kEveryStepNote0 : kEveryStepNote1,
                          At("the loop of step", s));
    }
    Checks().Expect(clocks.size() - 1 - kClocksPerStep * (steps.size() - 1) < kClocksPerStep,
                    "more than a step's clocks after the last step");
    // The hand-over: loop 0's notes off with its last step, loop 1's long note on with its first.
    for (const Timed& t : events) {
        if (IsNoteOff(t) && NoteOf(t) == kLongNote0)
            Checks().ExpectEq(t.nFrame, steps[kStepsPerBar - 1].nFrame, "loop 0's long note off");
        if (IsNoteOn(t) && NoteOf(t) == kLongNote1)
            Checks().ExpectEq(t.nFrame, steps[kStepsPerBar].nFrame, "loop 1's long note on");
    }

    // The stop, at a cycle's first frame after the last clock: the sounding notes off, then Stop,
    // then nothing.
    Checks().Expect(nStopFrame % nPeriod == 0 && nStopFrame > clocks.back(),
                    "Stop at " + std::to_string(nStopFrame) + ", off a cycle's first frame");
    Checks().ExpectEq(StatusOf(events.back()), std::uint32_t{kStop}, "the last message, Stop");
    Checks().ExpectEq(CountOf(events, kStop), std::size_t{1}, "Stops");
    bool bLongNoteOff = false;
    for (std::size_t i = events.size() - 1; i-- > 0 && events[i].nFrame == nStopFrame;) {
        Checks().Expect(IsNoteOff(events[i]), At("a message at the stop not a note-off:", i));
        bLongNoteOff = bLongNoteOff || NoteOf(events[i]) == kLongNote1;
    }
    Checks().Expect(bLongNoteOff, "loop 1's long note not switched off before Stop");
    Checks().Expect(Sounding(events).empty(), "notes left sounding");
    if (Checks().AnyWaived())
        GTEST_SKIP() << Checks().Waived();
}

// While the clock is not followed, what a source's clock sends is neither echoed nor followed:
// every clock out is the program's own, on its grid; the echo of a note goes out at its frame.
TEST_P(JackClockOut, AClockComingInIsNeitherEchoedNorFollowed) {
    Seq().SetEcho(true);
    Seq().PlayCurrentLoop();
    VX_ASSERT_CAME(PumpUntil([&] { return !Steps().empty(); }), "playback never began");
    constexpr std::int64_t kClockInterval = 700; // another tempo than the program's
    constexpr int kClocks = 40;
    std::vector<Event> plan;
    for (int n = 0; n < kClocks; ++n)
        plan.push_back(CJackClockSource::At(n * kClockInterval, {kClock}));
    constexpr std::uint8_t kSixteenths = 8;
    const auto noteOn = static_cast<std::uint8_t>(kNoteOn | (kInChannel - 1));
    const auto noteOff = static_cast<std::uint8_t>(kNoteOff | (kInChannel - 1));
    const std::vector<Event> others = {
        CJackClockSource::At(350, {kStart}),
        CJackClockSource::At(7350, {kContinue}),
        CJackClockSource::At(10000, {noteOn, kEchoNote, 90}),
        CJackClockSource::At(14350, {kStop}),
        CJackClockSource::At(17000, {noteOff, kEchoNote, 0}),
        CJackClockSource::At(21350, {kSongPosition, kSixteenths, 0}),
    };
    plan.insert(plan.end(), others.begin(), others.end());
    std::stable_sort(plan.begin(), plan.end(),
                     [](const Event& a, const Event& b) { return a.nFrame < b.nFrame; });
    std::vector<std::size_t> noteIndexes;
    for (std::size_t i = 0; i < plan.size(); ++i)
        if (plan[i].bytes[1] == kEchoNote && plan[i].nBytes == 3)
            noteIndexes.push_back(i);
    VX_ASSERT_CAME(PlayPlan(plan), "the source's plan was not played");
    EXPECT_NE(Seq().PlayingLoop(), nullptr) << "the incoming Stop stopped playback";
    const std::int64_t nStopFrame = StopAndListen();
    VX_ASSERT_CAME(nStopFrame >= 0, "no Stop");

    const std::vector<Timed> events = Recorded();
    ASSERT_GE(events.size(), 2u);
    const std::int64_t nOrigin = events[1].nFrame;
    const std::vector<std::int64_t> clocks = ClockFrames(events);
    for (std::size_t i = 0; i < clocks.size(); ++i)
        Checks().ExpectEq(clocks[i], TickAt(nOrigin, kClocksPerStep + i, kFastTempo),
                          At("clock", i));
    const std::vector<Timed> steps = Steps();
    VX_ASSERT_CAME(clocks.size() >= kClocksPerStep * (steps.size() - 1) + 1, "clocks lost");
    for (std::size_t s = 0; s < steps.size(); ++s)
        Checks().ExpectEq(steps[s].nFrame, clocks[kClocksPerStep * s], At("the frame of step", s));
    Checks().ExpectEq(CountOf(events, kStart), std::size_t{1}, "Starts (the program's own)");
    Checks().ExpectEq(CountOf(events, kContinue), std::size_t{0}, "Continues");
    Checks().ExpectEq(CountOf(events, kStop), std::size_t{1}, "Stops (the program's own)");
    Checks().ExpectEq(CountOf(events, kSongPosition), std::size_t{1}, "song positions");
    std::vector<std::pair<std::uint32_t, std::int64_t>> echoed;
    for (const Timed& t : events)
        if (NoteOf(t) == kEchoNote)
            echoed.emplace_back(t.nMsg, t.nFrame);
    const std::uint32_t nOut = kOutChannel - 1;
    const std::vector<std::pair<std::uint32_t, std::int64_t>> expected = {
        {(kNoteOn | nOut) | std::uint32_t{kEchoNote} << 8 | std::uint32_t{90} << 16,
         m_pSource->WrittenFrame(noteIndexes.at(0))},
        {(kNoteOff | nOut) | std::uint32_t{kEchoNote} << 8,
         m_pSource->WrittenFrame(noteIndexes.at(1))}};
    Checks().ExpectEq(echoed, expected, "the note echoed, at its frames");
    if (Checks().AnyWaived())
        GTEST_SKIP() << Checks().Waived();
}

INSTANTIATE_TEST_SUITE_P(Periods, JackClockOut, ::testing::Values(64, 256, 1024), PeriodName);

// Clock in.

constexpr double kSourceTempo = 120; // a clock every 1000 frames, a step every 3000
constexpr std::uint32_t kJitterSeed = 25;
// A message between two clocks goes this long after the first of them.
constexpr std::int64_t kBetweenClocks = 400;
constexpr std::int64_t kFirstClock = 1000; // frames after the source's origin

// The n-th of nClocks clocks at the sum of the intervals before it, each interval at the tempo of
// its place in the run (kSourceTempo, dDrift faster by the end), plus up to nJitter frames either
// way.
std::vector<std::int64_t> ClockTimes(int nClocks, double dDrift, int nJitter,
                                     std::int64_t nFrom = kFirstClock) {
    std::mt19937 random(kJitterSeed);
    std::uniform_int_distribution<int> jitter(-nJitter, nJitter);
    std::vector<std::int64_t> frames;
    double dAt = static_cast<double>(nFrom);
    for (int n = 0; n < nClocks; ++n) {
        frames.push_back(std::llround(dAt) + (nJitter > 0 ? jitter(random) : 0));
        const double dTempo = kSourceTempo * (1 + dDrift * n / nClocks);
        dAt += static_cast<double>(kFramesPerMinute) / (dTempo * kClocksPerBeat);
    }
    return frames;
}

// A source's clocks and what it sends between them, and where each clock is in the plan.
struct ClockPlan {
    std::vector<Event> events;
    std::vector<std::size_t> clockIndex; // clock n is event clockIndex[n]
};

// The clocks, and after clock n (-1: before the first) the messages given at their distance.
ClockPlan MakePlan(const std::vector<std::int64_t>& clocks,
                   const std::multimap<int, Event>& between) {
    ClockPlan plan;
    const auto addAfter = [&](int n, std::int64_t nFrame) {
        const auto [first, last] = between.equal_range(n);
        for (auto it = first; it != last; ++it) {
            Event event = it->second;
            event.nFrame += nFrame;
            plan.events.push_back(event);
        }
    };
    addAfter(-1, clocks.front() - 2 * kBetweenClocks);
    for (std::size_t n = 0; n < clocks.size(); ++n) {
        plan.clockIndex.push_back(plan.events.size());
        plan.events.push_back(CJackClockSource::At(clocks[n], {kClock}));
        addAfter(static_cast<int>(n), clocks[n]);
    }
    return plan;
}

Event Message(std::int64_t nAfter, std::initializer_list<std::uint8_t> bytes) {
    return CJackClockSource::At(nAfter, bytes);
}

struct ClockInCase {
    const char* name;
    int nPeriod;
    double dDrift; // how much faster the clocks are by the end of the run (negative: slower)
    int nJitter;   // frames each way: 48 is a millisecond
};

class JackClockIn : public JackClockTest, public ::testing::WithParamInterface<ClockInCase> {
protected:
    void SetUp() override { OpenFollowing(GetParam().nPeriod); }
    void OpenFollowing(int nPeriod) {
        Open(nPeriod);
        if (IsSkipped() || HasFatalFailure())
            return;
        // A note on every step, its row the step: which step played when is in every note-on.
        CLoop& loop = Bank().CurrentLoop();
        for (int s = 0; s < kStepsPerBar; ++s)
            loop.PutCell(s, s, MakeCell(1, 100));
        Seq().SetFollowClock(true);
    }
    // The tempo the engine hears at the end: a beat's mean interval of the clocks as written.
    std::int64_t HeardAtEnd(const ClockPlan& plan) const {
        const std::size_t nLast = plan.clockIndex.back();
        const std::size_t nBeatBefore =
            plan.clockIndex[plan.clockIndex.size() - 1 - static_cast<std::size_t>(kClocksPerBeat)];
        const double dBeat = static_cast<double>(m_pSource->WrittenFrame(nLast) -
                                                 m_pSource->WrittenFrame(nBeatBefore));
        return std::lround(static_cast<double>(kFramesPerMinute) / dBeat);
    }
    std::int64_t ClockFrame(const ClockPlan& plan, std::size_t n) const {
        return m_pSource->WrittenFrame(plan.clockIndex[n]);
    }
};

// Each run of steps: from a clock to the last before a Stop, from a step.
struct StepRun {
    int nFirstClock;
    int nLastClock;
    int nFirstStep;
};

TEST_P(JackClockIn, EachStepOnTheFrameOfItsFirstClockThroughStartStopContinueAndSongPosition) {
    const ClockInCase& c = GetParam();
    constexpr int kClocks = 120;
    constexpr std::uint8_t kSixteenths = 3; // step 6
    // Start; Stop after step 11's clocks; Continue from step 12; Stop after step 19's; a song
    // position of 3 sixteenths and Continue from step 6; Stop after step 15's. Clocks all along,
    // as a device sends them while it stands.
    const std::multimap<int, Event> between = {
        {-1, Message(0, {kStart})},
        {35, Message(kBetweenClocks, {kStop})},
        {47, Message(kBetweenClocks, {kContinue})},
        {71, Message(kBetweenClocks, {kStop})},
        {77, Message(kBetweenClocks / 2, {kSongPosition, kSixteenths, 0})},
        {77, Message(kBetweenClocks, {kContinue})},
        {107, Message(kBetweenClocks, {kStop})},
    };
    const std::vector<StepRun> runs = {{0, 35, 0}, {48, 71, 12}, {78, 107, 2 * kSixteenths}};
    const ClockPlan plan = MakePlan(ClockTimes(kClocks, c.dDrift, c.nJitter), between);
    VX_ASSERT_CAME(PlayPlan(plan.events), "the source's plan was not played");

    const std::vector<Timed> ons = NoteOns();
    std::vector<std::pair<int, int>> expected; // (step, its first clock)
    for (const StepRun& run : runs)
        for (int n = run.nFirstClock; n <= run.nLastClock - 2; n += kClocksPerStep)
            expected.emplace_back(run.nFirstStep + (n - run.nFirstClock) / kClocksPerStep, n);
    Checks().ExpectEq(ons.size(), expected.size(), "steps played");
    for (std::size_t i = 0; i < std::min(ons.size(), expected.size()); ++i) {
        Checks().ExpectEq(NoteOf(ons[i]), expected[i].first, At("the step of note-on", i));
        Checks().ExpectEq(ons[i].nFrame,
                          ClockFrame(plan, static_cast<std::size_t>(expected[i].second)),
                          At("the frame of note-on", i));
    }
    EXPECT_EQ(Seq().PlayingLoop(), nullptr);
    Checks().Expect(Sounding(Recorded()).empty(), "notes left sounding");
    Checks().ExpectEq(static_cast<std::int64_t>(Seq().FollowedTempo()), HeardAtEnd(plan),
                      "the tempo followed");
    if (Checks().AnyWaived())
        GTEST_SKIP() << Checks().Waived();
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, JackClockIn,
    ::testing::Values(ClockInCase{"SteadyFrames64", 64, 0, 0},
                      ClockInCase{"TwoPercentFasterFrames256", 256, 0.02, 0},
                      ClockInCase{"TwoPercentSlowerFrames1024", 1024, -0.02, 0},
                      ClockInCase{"JitteredAMillisecondEachWayFrames256", 256, 0, 48},
                      ClockInCase{"JitteredAMillisecondEachWayFrames1024", 1024, 0, 48}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

class JackClockInSilence : public JackClockIn {
protected:
    void SetUp() override { OpenFollowing(CJackServer::kDefaultPeriodFrames); }
};

// The clocks stop for two seconds mid-loop without a Stop, the source counting on meanwhile, and
// come back a little off their old grid. The step due at the first missing clock plays where
// their intervals foretold it (no later than a missing clock is taken to be, 5 ms), the steps
// after it on that grid; when the clocks are back, each step is on the clock of the source's own
// count, none played twice or left out.
TEST_F(JackClockInSilence, GoesOnWhereTheMissingClockWasDueAndTakesUpTheClocksWhenTheyComeBack) {
    constexpr int kBefore = 36; // steps 0 to 11
    constexpr int kSilent = 96; // two seconds of clocks not sent
    constexpr int kAfter = 48;
    constexpr std::int64_t kPhase = 300;     // frames the returning clocks stand off the grid
    constexpr std::int64_t kAllowance = 240; // 5 ms
    std::vector<std::int64_t> clocks = ClockTimes(kBefore + kSilent + kAfter, 0, 0);
    clocks.erase(clocks.begin() + kBefore, clocks.begin() + kBefore + kSilent);
    for (std::size_t n = kBefore; n < clocks.size(); ++n)
        clocks[n] += kPhase;
    const ClockPlan plan =
        MakePlan(clocks, {{-1, Message(0, {kStart})},
                          {kBefore + kAfter - 1, Message(kBetweenClocks, {kStop})}});
    VX_ASSERT_CAME(PlayPlan(plan.events), "the source's plan was not played");

    const std::vector<Timed> ons = NoteOns();
    VX_ASSERT_CAME(ons.size() >= (kBefore + kSilent + kAfter) / kClocksPerStep - 1, "steps lost");
    // Every step once, in order, round the loop.
    Checks().ExpectEq(NoteOf(ons[0]), 0, "the first step");
    for (std::size_t i = 1; i < ons.size(); ++i)
        Checks().ExpectEq(NoteOf(ons[i]), (NoteOf(ons[i - 1]) + 1) % kStepsPerBar,
                          At("the step after step", i - 1));
    // Clock n of the source's count: the n-th sent before the silence, the (n - kSilent)-th after.
    const std::int64_t nInterval = ClockFrame(plan, 1) - ClockFrame(plan, 0);
    const std::int64_t nLastBefore = ClockFrame(plan, kBefore - 1);
    const std::int64_t nBack = ClockFrame(plan, kBefore);
    for (std::size_t s = 0; s < ons.size(); ++s) {
        const auto n = static_cast<int>(kClocksPerStep * s);
        if (n < kBefore) {
            Checks().ExpectEq(ons[s].nFrame, ClockFrame(plan, static_cast<std::size_t>(n)),
                              At("the frame of step", s));
        } else if (ons[s].nFrame < nBack) {
            // On the own clock: the first back clock, late, may find its step played already.
            const std::int64_t nDue = nLastBefore + (n - (kBefore - 1)) * nInterval;
            if (n < kBefore + kClocksPerStep)
                Checks().Expect(ons[s].nFrame >= nDue && ons[s].nFrame - nDue <= kAllowance,
                                At("the missing step", s) + " " +
                                    std::to_string(ons[s].nFrame - nDue) + " frames late");
            else
                Checks().ExpectEq(ons[s].nFrame, nDue, At("the own clock's step", s));
        } else if (n >= kBefore + kSilent &&
                   static_cast<std::size_t>(n - kSilent) < clocks.size()) {
            Checks().ExpectEq(ons[s].nFrame,
                              ClockFrame(plan, static_cast<std::size_t>(n - kSilent)),
                              At("the frame of returned step", s));
        }
    }
    EXPECT_EQ(Seq().PlayingLoop(), nullptr);
    Checks().Expect(Sounding(Recorded()).empty(), "notes left sounding");
    if (Checks().AnyWaived())
        GTEST_SKIP() << Checks().Waived();
}

} // namespace
