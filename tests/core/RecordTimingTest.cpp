// Recording's timing on a hand-driven audio clock, as on JACK: a note lands on the step the player
// heard it against, whatever the playback and capture latencies, for offsets across the step; the
// count-in and the metronome click at the steps' frames as the settings say, and after a count-in
// the take starts with step 0.
#include "core/RecordFixture.h"
#include "support/ManualTimers.h"
#include "support/VirtualMidi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct LatencyCase {
    const char* name;
    ClockTime nPlayback; // frames
    ClockTime nCapture;
};

class NotePlacement : public RecordingFixture, public ::testing::WithParamInterface<LatencyCase> {};

// Offsets from the step heard, in steps: from well before it to well after it.
constexpr double kOffsets[] = {-0.45, -0.3, -0.1, 0, 0.1, 0.3, 0.45};
constexpr int kFirstRow = 40;
constexpr int kFirstStep = 4;

TEST_P(NotePlacement, EveryNoteLandsOnTheStepHeardWithItsLengthAndVelocity) {
    SetLatencies(GetParam().nPlayback, GetParam().nCapture);
    RecordSettings noCountIn;
    noCountIn.nCountInBars = 0;
    m_seq.SetRecording(noCountIn);
    m_seq.SetRecordArmed(true);
    const ClockTime nStart = Start();
    // Each offset on its own row and step, two steps long, a velocity of its own.
    for (int i = 0; i < static_cast<int>(std::size(kOffsets)); ++i) {
        const int nStep = kFirstStep + 3 * i;
        Play(Heard(nStart, nStep, kOffsets[i]), Heard(nStart, nStep + 2, kOffsets[i]),
             kFirstRow + i, 60 + i);
    }
    RunUntil(StepFrame(nStart, kStepsPerBar + 2) + m_nPlayback + m_nCapture + kStep);
    for (int i = 0; i < static_cast<int>(std::size(kOffsets)); ++i) {
        const int nStep = kFirstStep + 3 * i;
        EXPECT_EQ(Cell(nStep, kFirstRow + i), MakeCell(2, 60 + i))
            << "offset " << kOffsets[i] << " of a step";
        for (int nOther : {nStep - 1, nStep + 1})
            EXPECT_EQ(Cell(nOther, kFirstRow + i), CELL{0}) << "offset " << kOffsets[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Latencies, NotePlacement,
                         ::testing::Values(LatencyCase{"None", 0, 0},
                                           LatencyCase{"OnePeriodEach", 256, 256},
                                           LatencyCase{"PlaybackOnly", 1024, 0},
                                           LatencyCase{"CaptureOnly", 0, 1024},
                                           // Longer than a step: the step is long gone.
                                           LatencyCase{"ThreePeriods", 1024, 2048}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A click: the frame, the note and its velocity.
struct Click {
    ClockTime nAt;
    int nNote;
    int nVelocity;
    bool operator==(const Click&) const = default;
};

struct CountInCase {
    const char* name;
    bool bArmed;
    int nCountInBars;
    MetronomeMode metronome;
    // Steps of the run clicked, in order, the loop's first at the count-in's length.
    std::vector<int> clickedSteps;
};

class CountInAndMetronome : public RecordingFixture,
                            public ::testing::WithParamInterface<CountInCase> {};

constexpr int kChannel = 11;
constexpr int kClick = 42;
constexpr int kAccent = 81;
constexpr int kLoopNote = 60;

TEST_P(CountInAndMetronome, ClickOnTheBeatsAndTheLoopStartsAfterTheCountIn) {
    const CountInCase& c = GetParam();
    RecordSettings settings;
    settings.nCountInBars = c.nCountInBars;
    settings.metronome = c.metronome;
    settings.nMetronomeChannel = kChannel;
    settings.nClickNote = kClick;
    settings.nAccentNote = kAccent;
    m_seq.SetRecording(settings);
    m_seq.CurrentLoop().PutCell(0, kLoopNote, MakeCell(1, 100));
    m_seq.SetRecordArmed(c.bArmed);
    const ClockTime nStart = Start();
    const int nCountIn = c.bArmed ? c.nCountInBars * kStepsPerBar : 0;
    RunUntil(StepFrame(nStart, nCountIn + 2 * kStepsPerBar));

    std::vector<Click> expected;
    for (int nStep : c.clickedSteps) {
        const int nInBar = (nStep - nCountIn + 2 * kStepsPerBar) % kStepsPerBar;
        expected.push_back(
            {StepFrame(nStart, nStep), nInBar == 0 ? kAccent : kClick,
             nInBar == 0 ? CMetronome::kAccentVelocity : CMetronome::kClickVelocity});
    }
    std::vector<Click> clicks;
    std::vector<ClockTime> loopNotes;
    for (const auto& [message, nAt] : NoteOns()) {
        if (message.Channel() == kChannel)
            clicks.push_back({nAt, message.data1, message.data2});
        else if (message.data1 == kLoopNote)
            loopNotes.push_back(nAt);
    }
    EXPECT_EQ(clicks, expected);
    // Two passes of the loop, from the end of the count-in.
    EXPECT_EQ(loopNotes, (std::vector<ClockTime>{StepFrame(nStart, nCountIn),
                                                 StepFrame(nStart, nCountIn + kStepsPerBar)}));
    // Each click a step long.
    std::vector<Click> offs;
    for (const auto& [message, nAt] : m_jack.Midi().TimedMessages()) {
        if (message.Channel() == kChannel && message.IsNoteOff())
            offs.push_back({nAt - kStep, message.data1, 0});
    }
    for (Click& click : expected)
        click.nVelocity = 0;
    EXPECT_EQ(offs, expected);
}

// The beats of two bars from the run's step nFrom on.
std::vector<int> Beats(int nFrom, int nBars) {
    std::vector<int> beats;
    for (int nStep = 0; nStep < nBars * kStepsPerBar; nStep += kStepsPerBeat)
        beats.push_back(nFrom + nStep);
    return beats;
}

std::vector<int> Joined(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, CountInAndMetronome,
    ::testing::Values(
        CountInCase{"ArmedOneBarClicksWhileArmed", true, 1, MetronomeMode::WhileArmed,
                    Joined(Beats(0, 1), Beats(kStepsPerBar, 2))},
        CountInCase{"ArmedTwoBarsMetronomeOffClicksOnlyTheCountIn", true, 2, MetronomeMode::Off,
                    Beats(0, 2)},
        CountInCase{"ArmedNoCountInAlways", true, 0, MetronomeMode::Always, Beats(0, 2)},
        CountInCase{"NotArmedNoCountInNoClick", false, 1, MetronomeMode::WhileArmed, {}},
        CountInCase{"NotArmedAlwaysClicks", false, 2, MetronomeMode::Always, Beats(0, 2)}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(RecordingFixture, AfterTheCountInTheTakeStartsWithStep0) {
    SetLatencies(256, 512);
    m_seq.SetRecordArmed(true);
    const ClockTime nStart = Start();
    constexpr int kCountIn = kStepsPerBar;
    // Early on the loop's first step, and on the count-in's last beat but one: only the first
    // belongs to the take.
    Play(Heard(nStart, kCountIn, -0.4), Heard(nStart, kCountIn + 1, 0), 50, 70);
    Play(Heard(nStart, kCountIn - 8, 0), Heard(nStart, kCountIn - 7, 0), 52, 71);
    RunUntil(StepFrame(nStart, kCountIn + 4) + m_nPlayback + m_nCapture);
    EXPECT_EQ(m_seq.RecordingState(), RecordState::Recording);
    EXPECT_EQ(Cell(0, 50), MakeCell(1, 70));
    for (int nStep = 0; nStep < kStepsPerBar; ++nStep)
        EXPECT_EQ(Cell(nStep, 52), CELL{0});
    EXPECT_EQ(m_states, (std::vector<RecordState>{RecordState::Armed, RecordState::CountIn,
                                                  RecordState::Recording}));
}

// Off JACK the engine keeps deadlines on a clock of its own, in nanoseconds, and a note is placed
// from the moment it arrived, less the latency its output says it has (a synthesizer's audio
// buffer): here more than a step.
TEST(RecordingOnDeadlines, ANoteLandsOnTheStepHeardThroughTheOutputsLatency) {
    constexpr ClockTime kStepNs = 15'625'000; // at 480 beats a minute
    constexpr ClockTime kLatencyNs = 20'000'000;
    CVirtualMidi midi{1, 1};
    midi->SetOutputLatencyNs(0, kLatencyNs);
    CManualTimers timers;
    CManualClock& clock = timers.Clock();
    CSequencer seq;
    ASSERT_TRUE(seq.SelectMidiOut(0));
    ASSERT_TRUE(seq.SelectMidiIn(0));
    seq.SetInChannel(recording::kInChannel);
    seq.SetTempo(recording::kTempo);
    RecordSettings settings;
    settings.nCountInBars = 0;
    seq.SetRecording(settings);
    seq.SetRecordArmed(true);
    const ClockTime nStart = clock.Now();
    seq.PlayCurrentLoop();
    // Plays the steps due up to nAt, then the message arrives then.
    const auto arrive = [&](ClockTime nAt, const MidiMessage& message) {
        while (clock.NextDeadline() <= nAt)
            clock.Tick();
        clock.Advance(nAt - clock.Now());
        EXPECT_TRUE(midi->Inject(0, message));
    };
    const auto heard = [&](int nStep, double dOffset) {
        return nStart + (nStep + 1) * kStepNs + kLatencyNs +
               static_cast<ClockTime>(dOffset * static_cast<double>(kStepNs));
    };
    for (int i = 0; i < static_cast<int>(std::size(kOffsets)); ++i) {
        arrive(heard(kFirstStep + 3 * i, kOffsets[i]),
               MidiMessage::NoteOn(recording::kInChannel, kFirstRow + i, 60 + i));
        arrive(heard(kFirstStep + 3 * i + 1, kOffsets[i]),
               MidiMessage::NoteOff(recording::kInChannel, kFirstRow + i));
    }
    timers.Ticks(seq.Player(), 4);
    EngineEvent event;
    while (seq.TakeEvent(event)) {
    }
    for (int i = 0; i < static_cast<int>(std::size(kOffsets)); ++i)
        EXPECT_EQ(std::as_const(seq.CurrentLoop()).CellAt(kFirstStep + 3 * i, kFirstRow + i),
                  MakeCell(1, 60 + i))
            << "offset " << kOffsets[i] << " of a step";
}

} // namespace
