// Layers on an audio clock driven by hand, frame by frame: loops that join at the next bar line of
// what plays and leave at the end of their own pass, each on its own channel and length, on the
// main loop's grid through hand-overs, stops and tempo changes; two loops on one key of one
// channel; each loop's program; what the engine tells of them.
#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "midi/MidiOut.h"
#include "support/LoopsHeard.h"
#include "support/NoteBalance.h"
#include "support/VirtualMidi.h"
#include "support/system/ManualClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace {

constexpr int kTempo = 480;          // 750 frames a step at 48 kHz
constexpr std::int64_t kCycle = 256; // frames
constexpr int kSongChannel = 1;
constexpr int kLayerChannel = 2;
constexpr std::int64_t kFramesPerStep = CManualClock::kSampleRate * 60 / (kTempo * kStepsPerBeat);

MidiMessage On(int nNote, int nVelocity, int nChannel) {
    return MidiMessage::NoteOn(nChannel, nNote, nVelocity);
}
MidiMessage Off(int nNote, int nChannel) {
    return MidiMessage::NoteOff(nChannel, nNote);
}

class Layers : public ::testing::Test {
protected:
    Layers() { m_player.SetOutput(&m_out); }

    // The frame of the main loop's step s (counted from its start, step 0 one step after it)
    // and a fraction of a step more: where a command is given between steps.
    std::int64_t MainStepFrame(double dStep) const {
        return m_nStart + kFramesPerStep + static_cast<std::int64_t>(dStep * kFramesPerStep);
    }
    void StartMain(CLoop& loop) {
        m_nStart = m_clock.Now();
        m_player.Play(loop, kTempo);
    }
    // Cycles until the clock stands at or past the frame; what they sent is heard.
    void RunTo(std::int64_t nFrame) {
        while (m_clock.Now() < nFrame)
            m_clock.RunCycle(kCycle);
        Listen();
    }
    void RunToStep(double dStep) { RunTo(MainStepFrame(dStep)); }
    // What went out since the last look, to the note balance and, unless a long run has no room
    // for it, the timeline.
    void Listen() {
        for (const auto& [message, nFrame] : m_midi.TimedMessages(0)) {
            m_balance.Hear(message);
            if (!m_bKeepSent)
                continue;
            m_heard.Hear(message, nFrame);
            m_sent.emplace_back(message, nFrame);
        }
        m_midi->ClearSent(0);
    }
    std::vector<MidiMessage> SentAt(std::int64_t nFrame) const {
        std::vector<MidiMessage> sent;
        for (const auto& [message, nAt] : m_sent)
            if (nAt == nFrame)
                sent.push_back(message);
        return sent;
    }
    void ExpectBalanced() {
        Listen();
        EXPECT_TRUE(m_balance.Faults().empty()) << m_balance.Faults().front();
        EXPECT_TRUE(m_balance.AllReleased());
    }
    static std::unique_ptr<CLoop> LoopOf(int nBars, int nChannel) {
        auto pLoop = std::make_unique<CLoop>(nBars);
        NameEveryStep(*pLoop);
        if (nChannel != kSongChannel)
            pLoop->SetChannelAndProgram(nChannel, CLoop::kSongProgram);
        return pLoop;
    }

    CVirtualMidi m_midi{1};
    CManualClock m_clock{CManualClock::Kind::Audio};
    CEngineEvents m_events;
    CMidiOut m_out{0};
    std::vector<std::unique_ptr<CLoop>> m_loops;
    CLoopPlayer m_player{&m_clock, &m_events};
    std::int64_t m_nStart = 0;
    bool m_bKeepSent = true;
    CLoopsHeard m_heard;
    CNoteBalance m_balance;
    std::vector<std::pair<MidiMessage, ClockTime>> m_sent;
};

// What happens to the main loop while the layer plays beside it, at a main step.
enum class Then { Nothing, HandOver, Stop, Tempo, LeaveTakenBack };

struct LayerCase {
    const char* pszName;
    int nMainBars;
    int nLayerBars;
    double dJoinAt;  // main steps after its start; a fraction is between steps
    double dLeaveAt; // -1: never asked
    Then then;
    double dThenAt;
};

void PrintTo(const LayerCase& c, std::ostream* pOut) {
    *pOut << c.pszName;
}

class LayerTable : public Layers, public ::testing::WithParamInterface<LayerCase> {};

// Every case plays a main loop from its start with a layer on a channel of its own, and is judged
// by the layer's onsets against the main loop's: at the main loop's next bar line after the join,
// on its steps' frames, each of its own steps in order, gone at the end of its pass after a
// leave; and after a stop nothing more, every note released.
TEST_P(LayerTable, TheLayerKeepsToTheMainLoopsGridAndBars) {
    const LayerCase& c = GetParam();
    std::unique_ptr<CLoop> pMain = LoopOf(c.nMainBars, kSongChannel);
    std::unique_ptr<CLoop> pOther = LoopOf(1, kSongChannel);
    std::unique_ptr<CLoop> pLayer = LoopOf(c.nLayerBars, kLayerChannel);
    const int nLayerSteps = pLayer->StepCount();
    StartMain(*pMain);

    RunToStep(c.dJoinAt);
    const std::int64_t nJoinAsked = m_clock.Now();
    m_player.ToggleLayer(*pLayer, kTempo);
    std::optional<std::int64_t> nLeaveAsked;
    std::optional<std::int64_t> nStoppedAt;
    const auto then = [&] {
        switch (c.then) {
        case Then::HandOver:
            m_player.Cue(*pOther, kTempo);
            break;
        case Then::Stop:
            nStoppedAt = m_clock.Now();
            m_player.Stop();
            break;
        case Then::Tempo:
            m_player.SetTempo(*pMain, kTempo / 2 + 7);
            break;
        case Then::LeaveTakenBack:
            m_player.ToggleLayer(*pLayer, kTempo); // asked to leave...
            RunTo(m_clock.Now() + kCycle);
            m_player.ToggleLayer(*pLayer, kTempo); // ...and to stay after all
            break;
        case Then::Nothing:
            break;
        }
    };
    const bool bThenFirst = c.then != Then::Nothing && (c.dLeaveAt < 0 || c.dThenAt < c.dLeaveAt);
    if (bThenFirst) {
        RunToStep(c.dThenAt);
        then();
    }
    if (c.dLeaveAt >= 0) {
        RunTo(std::max(m_clock.Now(), MainStepFrame(c.dLeaveAt)));
        nLeaveAsked = m_clock.Now();
        m_player.ToggleLayer(*pLayer, kTempo);
    }
    if (c.then != Then::Nothing && !bThenFirst) {
        RunToStep(c.dThenAt);
        then();
    }
    RunTo(m_clock.Now() + 3 * 128 * kFramesPerStep);
    m_player.Stop();
    RunTo(m_clock.Now() + kCycle);

    // After a hand-over the main loop's steps are the cued loop's: the same channel, a step
    // each, on the same grid.
    for (const std::string& fault :
         m_heard.LayerFaults(kSongChannel, kLayerChannel, nLayerSteps, nJoinAsked, nLeaveAsked))
        ADD_FAILURE() << fault;
    if (nStoppedAt) {
        for (int nChannel : {kSongChannel, kLayerChannel})
            for (const auto& onset : m_heard.On(nChannel))
                EXPECT_LT(onset.nFrame, *nStoppedAt + kCycle) << "a note after the stop";
    }
    ExpectBalanced();
}

INSTANTIATE_TEST_SUITE_P(
    JoinsAndLeaves, LayerTable,
    ::testing::Values(
        LayerCase{"OneOverOne", 1, 1, 5.5, 40.3, Then::Nothing, 0},
        LayerCase{"OneBarOverFourJoinsAtTheNextBarNotThePassEnd", 4, 1, 10.5, 77.9, Then::Nothing,
                  0},
        LayerCase{"FourBarsOverOnePlaysItsWholePass", 1, 4, 3.2, 70.6, Then::Nothing, 0},
        LayerCase{"TwoOverFourPlaysTwice", 4, 2, 0.4, 64.1, Then::Nothing, 0},
        LayerCase{"ThreeOverTwo", 2, 3, 31.9, 100.5, Then::Nothing, 0},
        LayerCase{"JoinedJustAfterABarLine", 2, 1, 32.05, -1, Then::Nothing, 0},
        LayerCase{"LeaveAskedBeforeItsLastStep", 1, 2, 1.5, 94.7, Then::Nothing, 0},
        LayerCase{"LeaveAskedJustAfterItsPassEndPlaysOneMore", 1, 2, 1.5, 96.2, Then::Nothing, 0},
        LayerCase{"AHandOverLeavesItAlone", 2, 1, 5.5, -1, Then::HandOver, 40.5},
        LayerCase{"AHandOverAndALeave", 3, 2, 20.5, 150.2, Then::HandOver, 60.3},
        LayerCase{"StopStopsBoth", 1, 2, 4.5, -1, Then::Stop, 50.5},
        LayerCase{"ATempoChangeKeepsOneGrid", 2, 1, 12.5, -1, Then::Tempo, 45.25},
        LayerCase{"ALeaveTakenBackKeepsItPlaying", 1, 1, 2.5, -1, Then::LeaveTakenBack, 45.5}),
    [](const auto& param) { return std::string(param.param.pszName); });

TEST_F(Layers, ALayerStartedWithNothingPlayingStartsAtOnceAndStaysALayer) {
    std::unique_ptr<CLoop> pLayer = LoopOf(1, kLayerChannel);
    std::unique_ptr<CLoop> pMain = LoopOf(2, kSongChannel);
    const std::int64_t nAsked = m_clock.Now();
    m_player.ToggleLayer(*pLayer, kTempo);
    EXPECT_EQ(m_player.PlayingLoop(), nullptr);
    EXPECT_EQ(m_player.LayerStateOf(*pLayer), LayerState::Playing);
    RunTo(nAsked + 10 * kFramesPerStep + 1);
    ASSERT_FALSE(m_heard.On(kLayerChannel).empty());
    EXPECT_EQ(m_heard.On(kLayerChannel)[0].nFrame, nAsked + kFramesPerStep)
        << "step 0 one period after the command, as Play";

    // A main loop cued now takes over at the layer's next bar line.
    m_player.Cue(*pMain, kTempo);
    RunTo(nAsked + 40 * kFramesPerStep + 1);
    ASSERT_FALSE(m_heard.On(kSongChannel).empty());
    EXPECT_EQ(m_heard.On(kSongChannel)[0].nFrame, nAsked + 33 * kFramesPerStep);
    EXPECT_EQ(m_heard.On(kSongChannel)[0].nStep, 0);
    EXPECT_EQ(m_player.PlayingLoop(), pMain.get());
    m_player.Stop();
    ExpectBalanced();
}

TEST_F(Layers, PlayStartsTheLayersAgainFromTheTopWithTheMainLoop) {
    std::unique_ptr<CLoop> pMain = LoopOf(1, kSongChannel);
    std::unique_ptr<CLoop> pLayer = LoopOf(2, kLayerChannel);
    std::unique_ptr<CLoop> pLeaving = LoopOf(1, 3);
    StartMain(*pMain);
    m_player.ToggleLayer(*pLayer, kTempo);
    m_player.ToggleLayer(*pLeaving, kTempo);
    RunToStep(40.5);
    m_player.ToggleLayer(*pLeaving, kTempo); // to leave at the end of its pass
    const std::int64_t nRestart = m_clock.Now();
    m_player.Play(*pMain, kTempo);
    RunTo(nRestart + 3 * kFramesPerStep);
    m_player.Stop();

    const std::int64_t nFirstStep = nRestart + kFramesPerStep;
    const std::vector<CLoopsHeard::Onset>& layer = m_heard.On(kLayerChannel);
    const auto again = std::find_if(layer.begin(), layer.end(),
                                    [&](const auto& onset) { return onset.nFrame >= nRestart; });
    ASSERT_NE(again, layer.end());
    EXPECT_EQ(again->nFrame, nFirstStep);
    EXPECT_EQ(again->nStep, 0) << "the layer plays from its first step again";
    EXPECT_EQ(m_heard.On(3).back().nFrame, MainStepFrame(40)) << "the leaving one went";
    ExpectBalanced();
}

TEST_F(Layers, StoppingOneLoopLeavesTheOthersPlaying) {
    std::unique_ptr<CLoop> pMain = LoopOf(1, kSongChannel);
    std::unique_ptr<CLoop> pLayer = LoopOf(1, kLayerChannel);
    std::unique_ptr<CLoop> pOther = LoopOf(1, 3);
    StartMain(*pMain);
    m_player.ToggleLayer(*pLayer, kTempo);
    m_player.ToggleLayer(*pOther, kTempo);
    RunToStep(10.5);
    m_player.Stop(*pMain);
    EXPECT_EQ(m_player.PlayingLoop(), nullptr);
    RunToStep(20.5);
    m_player.Release(*pOther);
    RunToStep(40.5);
    m_player.Stop(*pLayer);
    RunToStep(50.5);

    EXPECT_EQ(m_heard.On(kSongChannel).back().nFrame, MainStepFrame(10));
    EXPECT_EQ(m_heard.On(3).back().nFrame, MainStepFrame(20));
    EXPECT_EQ(m_heard.On(kLayerChannel).back().nFrame, MainStepFrame(40));
    EXPECT_EQ(m_heard.On(kLayerChannel).back().nStep, 8);
    EXPECT_EQ(m_clock.NextDeadline(), kNever);
    ExpectBalanced();
}

TEST_F(Layers, StopTakesBackTheCuesToJoin) {
    std::unique_ptr<CLoop> pMain = LoopOf(1, kSongChannel);
    std::unique_ptr<CLoop> pLayer = LoopOf(1, kLayerChannel);
    StartMain(*pMain);
    RunToStep(5.5);
    m_player.ToggleLayer(*pLayer, kTempo);
    EXPECT_EQ(m_player.LayerStateOf(*pLayer), LayerState::Joining);
    m_player.Stop();
    EXPECT_EQ(m_player.LayerStateOf(*pLayer), LayerState::None);
    m_player.Play(*pMain, kTempo);
    RunTo(m_clock.Now() + 40 * kFramesPerStep);
    EXPECT_TRUE(m_heard.On(kLayerChannel).empty());
}

TEST_F(Layers, SixteenLayersAtMostAndTheMainLoopIsNoneOfThem) {
    std::unique_ptr<CLoop> pMain = LoopOf(1, kSongChannel);
    StartMain(*pMain);
    std::vector<std::unique_ptr<CLoop>> layers;
    for (int i = 0; i <= CLoopPlayer::kMaxLayers; ++i) {
        layers.push_back(LoopOf(1, 1 + i % 16));
        m_player.ToggleLayer(*layers.back(), kTempo);
    }
    m_player.ToggleLayer(*pMain, kTempo);
    int nLayers = 0;
    for (const CLoopPlayer::LayerSeen& layer : m_player.Layers())
        nLayers += layer.pLoop ? 1 : 0;
    EXPECT_EQ(nLayers, CLoopPlayer::kMaxLayers);
    EXPECT_EQ(m_player.LayerStateOf(*layers.back()), LayerState::None);
    EXPECT_EQ(m_player.LayerStateOf(*pMain), LayerState::None);
    m_player.Stop();
}

// The same key on the same channel from two loops: the second strike ends the first note, each
// note-off goes out once, and the first loop's length running out later sends nothing.
TEST_F(Layers, TwoLoopsOnOneKeyOfOneChannelNeverLeaveItStuck) {
    CLoop main, layer;
    main.PutCell(0, 60, MakeCell(8, 90));
    layer.PutCell(2, 60, MakeCell(2, 70));
    layer.SetChannelAndProgram(kSongChannel, CLoop::kSongProgram);
    StartMain(main);
    m_player.ToggleLayer(layer, kTempo);
    RunToStep(12.5);
    m_player.Stop();

    EXPECT_EQ(SentAt(MainStepFrame(0)), std::vector<MidiMessage>{On(60, 90, kSongChannel)});
    EXPECT_EQ(SentAt(MainStepFrame(2)),
              (std::vector<MidiMessage>{Off(60, kSongChannel), On(60, 70, kSongChannel)}));
    EXPECT_EQ(SentAt(MainStepFrame(4)), std::vector<MidiMessage>{Off(60, kSongChannel)});
    EXPECT_TRUE(SentAt(MainStepFrame(8)).empty()) << "the main loop's note no longer counts";
    ExpectBalanced();
}

TEST_F(Layers, ALoopsOwnProgramGoesOutAsItStartsWhenItsChannelHadAnother) {
    CLoop main, layer, plain;
    main.PutCell(0, 60, MakeCell(1, 90));
    main.SetChannelAndProgram(CLoop::kSongChannel, 20);
    layer.PutCell(0, 62, MakeCell(1, 91));
    layer.SetChannelAndProgram(kLayerChannel, 33);
    plain.PutCell(0, 64, MakeCell(1, 92));
    StartMain(main);
    m_player.ToggleLayer(layer, kTempo);
    RunToStep(0.5);
    EXPECT_EQ(SentAt(MainStepFrame(0)),
              (std::vector<MidiMessage>{MidiMessage::ProgramChange(kLayerChannel, 33),
                                        MidiMessage::ProgramChange(kSongChannel, 20),
                                        On(60, 90, kSongChannel), On(62, 91, kLayerChannel)}));

    // Out and in again: the channel still has the program. Told of another program sent there,
    // the loop's goes out again at its next start.
    m_player.ToggleLayer(layer, kTempo);
    RunToStep(33.5);
    m_player.ToggleLayer(layer, kTempo);
    RunToStep(64.5);
    EXPECT_EQ(SentAt(MainStepFrame(64)),
              (std::vector<MidiMessage>{On(60, 90, kSongChannel), On(62, 91, kLayerChannel)}));
    m_player.ToggleLayer(layer, kTempo);
    m_player.NoteProgramSent(kLayerChannel, 5);
    RunToStep(96.5);
    m_player.ToggleLayer(layer, kTempo);
    RunToStep(128.5);
    EXPECT_EQ(SentAt(MainStepFrame(128)).front(), MidiMessage::ProgramChange(kLayerChannel, 33));

    // A loop with the song's program sends none; the main loop's own goes out again once its
    // channel had another.
    m_player.Cue(plain, kTempo);
    RunToStep(160.5);
    EXPECT_EQ(SentAt(MainStepFrame(160)),
              (std::vector<MidiMessage>{On(64, 92, kSongChannel), On(62, 91, kLayerChannel)}));
    m_player.NoteProgramSent(kSongChannel, 0);
    m_player.Cue(main, kTempo);
    RunToStep(192.5);
    EXPECT_EQ(SentAt(MainStepFrame(192)).front(), MidiMessage::ProgramChange(kSongChannel, 20));
    m_player.Stop();
}

TEST_F(Layers, TheEngineTellsWhatPlaysAndWhatIsCuedOnceForEachChange) {
    std::unique_ptr<CLoop> pMain = LoopOf(1, kSongChannel);
    std::unique_ptr<CLoop> pLayer = LoopOf(1, kLayerChannel);
    m_player.SetLoops(std::make_unique<LoopTable>(LoopTable{2, {pMain.get(), pLayer.get()}, 1}));
    const auto changes = [&] {
        int nChanges = 0;
        int nLayerPositions = 0;
        EngineEvent event;
        while (m_events.Take(event)) {
            nChanges += event.kind == EngineEvent::Kind::PlayChanged ? 1 : 0;
            nLayerPositions +=
                event.kind == EngineEvent::Kind::Position && event.pLoop == pLayer.get() ? 1 : 0;
        }
        return std::make_pair(nChanges, nLayerPositions);
    };
    StartMain(*pMain);
    m_player.ToggleLayer(*pLayer, kTempo);
    EXPECT_EQ(changes().first, 2); // the main loop playing, the layer cued to join
    RunToStep(0.5);
    EXPECT_EQ(changes(), std::make_pair(1, 1)); // joined; the current loop's position told
    EXPECT_EQ(m_player.LayerStateOf(*pLayer), LayerState::Playing);
    m_player.ToggleLayer(*pLayer, kTempo);
    EXPECT_EQ(m_player.LayerStateOf(*pLayer), LayerState::Leaving);
    RunToStep(10.5);
    EXPECT_EQ(changes(), std::make_pair(1, 10));
    RunToStep(32.5);
    EXPECT_EQ(changes().first, 1); // left
    EXPECT_EQ(m_player.LayerStateOf(*pLayer), LayerState::None);
    m_player.Stop();
}

// Sixteen layers and the main loop at the fastest tempo for a minute, joining and leaving at
// random, two of them on every channel and all on the same keys, some notes long: every note-on
// has its note-off on its channel, none twice, and after the stop nothing sounds.
TEST_F(Layers, SixteenLayersForAMinuteLeaveNoNoteStuck) {
    std::mt19937 random(38);
    std::vector<std::unique_ptr<CLoop>> loops;
    for (int i = 0; i <= CLoopPlayer::kMaxLayers; ++i) {
        auto pLoop = std::make_unique<CLoop>(1 + i % 4);
        for (int s = 0; s < pLoop->StepCount(); ++s) {
            for (int nRow = 36 + i % 3; nRow < 96; nRow += 7)
                if (random() % 3 == 0)
                    pLoop->PutCell(s, nRow, MakeCell(1 + static_cast<int>(random() % 40), 100));
        }
        pLoop->SetChannelAndProgram(1 + i % 16, i % 5 == 0 ? CLoop::kSongProgram : i);
        loops.push_back(std::move(pLoop));
    }
    m_bKeepSent = false;
    StartMain(*loops[0]);
    for (std::size_t i = 1; i < loops.size(); ++i)
        m_player.ToggleLayer(*loops[i], kTempo);
    const std::int64_t nMinute = CManualClock::kSampleRate * 60;
    while (m_clock.Now() < m_nStart + nMinute) {
        RunTo(m_clock.Now() + (1 + random() % 40) * kCycle);
        const std::size_t nLoop = random() % loops.size();
        if (nLoop == 0)
            m_player.Cue(*loops[random() % loops.size()], kTempo);
        else
            m_player.ToggleLayer(*loops[nLoop], kTempo);
    }
    m_player.Stop();
    ExpectBalanced();
}

} // namespace
