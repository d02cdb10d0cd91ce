// What the recording tests share: the sequencer on a hand-driven audio clock, as on JACK (each
// step and each input message at its frame), with an edit history, and a player who plays along:
// a note pressed at an offset from a step as the player heard it, which reaches the engine the
// output's playback and the input's capture latency after the step went out.
//
// Threads: the test's own.
#pragma once

#include "core/EditHistory.h"
#include "core/Sequencer.h"
#include "support/AudioClockMidi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace recording {
inline constexpr int kTempo = 480;          // the fastest: 750 frames a step at 48 kHz
inline constexpr ClockTime kStep = 750;     // frames
inline constexpr std::int64_t kCycle = 256; // frames, not a divisor of a step
inline constexpr int kInChannel = 2;
inline constexpr int kOutChannel = 1;
} // namespace recording

class RecordingFixture : public ::testing::Test {
protected:
    static constexpr int kTempo = recording::kTempo;
    static constexpr ClockTime kStep = recording::kStep;
    static constexpr std::int64_t kCycle = recording::kCycle;
    static constexpr int kInChannel = recording::kInChannel;
    static constexpr int kOutChannel = recording::kOutChannel;

    RecordingFixture() {
        EXPECT_TRUE(m_seq.SelectMidiOut(0));
        m_seq.SetInChannel(kInChannel);
        m_seq.SetOutChannel(kOutChannel);
        m_seq.SetTempo(kTempo);
    }

    ClockTime Now() { return m_jack.Clock().Now(); }
    // The frame step nStep of the run plays at (a count-in's steps first), for a run started at
    // nStart: one period on, and a period a step.
    static ClockTime StepFrame(ClockTime nStart, std::int64_t nStep) {
        return nStart + (nStep + 1) * kStep;
    }
    // When the note pressed at dOffset steps from step nStep as heard arrives.
    ClockTime Heard(ClockTime nStart, std::int64_t nStep, double dOffset) const {
        return StepFrame(nStart, nStep) + m_nPlayback + m_nCapture +
               static_cast<ClockTime>(dOffset * static_cast<double>(kStep));
    }
    void SetLatencies(ClockTime nPlayback, ClockTime nCapture) {
        m_nPlayback = nPlayback;
        m_nCapture = nCapture;
        m_jack.Clock().SetLatencies(nPlayback, nCapture);
    }
    // Starts the current loop now: the frame of its start.
    ClockTime Start() {
        const ClockTime nStart = Now();
        m_seq.PlayCurrentLoop();
        return nStart;
    }
    void Play(ClockTime nAt, MidiMessage message) { m_input.push_back({nAt, message}); }
    void Play(ClockTime nOn, ClockTime nOff, int nNote, int nVelocity) {
        Play(nOn, MidiMessage::NoteOn(kInChannel, nNote, nVelocity));
        Play(nOff, MidiMessage::NoteOff(kInChannel, nNote));
    }
    // Cycles until frame nUntil with what was played meanwhile, each message at its frame, then
    // the window's part: the events drained, the take written.
    void RunUntil(ClockTime nUntil) {
        std::stable_sort(m_input.begin(), m_input.end(),
                         [](const auto& a, const auto& b) { return a.nTime < b.nTime; });
        while (Now() < nUntil) {
            const std::int64_t nFrames = std::min<std::int64_t>(kCycle, nUntil - Now());
            const auto first = std::find_if(m_input.begin(), m_input.end(),
                                            [&](const auto& m) { return m.nTime >= Now(); });
            const auto last = std::find_if(
                first, m_input.end(), [&](const auto& m) { return m.nTime >= Now() + nFrames; });
            const std::vector<TimedMidiMessage> cycle(first, last);
            m_jack.Clock().RunCycle(nFrames, cycle);
            Drain();
        }
    }
    void Drain() {
        EngineEvent event;
        while (m_seq.TakeEvent(event)) {
            if (event.kind == EngineEvent::Kind::RecordState)
                m_states.push_back(static_cast<RecordState>(event.nValue));
        }
    }
    CELL Cell(int nStep, int nRow) const {
        return std::as_const(m_seq.CurrentLoop()).CellAt(nStep, nRow);
    }
    // The note-ons that went out, with their frames.
    std::vector<std::pair<MidiMessage, ClockTime>> NoteOns() {
        std::vector<std::pair<MidiMessage, ClockTime>> ons;
        for (const auto& sent : m_jack.Midi().TimedMessages())
            if (sent.first.IsNoteOn() && sent.first.data2 != 0)
                ons.push_back(sent);
        return ons;
    }

    CAudioClockMidi m_jack{1};
    CSequencer m_seq;
    CEditHistory m_history{m_seq};
    std::vector<TimedMidiMessage> m_input;
    std::vector<RecordState> m_states;
    ClockTime m_nPlayback = 0;
    ClockTime m_nCapture = 0;
};
