// Following another device's MIDI clock where the output has no audio clock (the ALSA sequencer,
// None): the input's backend thread hands each sync message to the sequencer's deadline clock as
// it arrives, and the engine plays on it as it does in an audio clock's cycles. The messages come
// from a virtual input device on the test's thread, as a backend's input thread would give them.
#include "core/Loop.h"
#include "core/Sequencer.h"
#include "midi/MidiOut.h"
#include "platform/system/MidiStatus.h"
#include "support/NoteBalance.h"
#include "support/VirtualMidi.h"
#include "support/system/PumpUiThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr auto kTimeout = 10s; // loose, for a loaded machine; waited out only on a failure
// Long enough for the deadline clock's thread to have run what a message woke it for, so that a
// step that should not come would have come.
constexpr auto kSettle = 20ms;
constexpr int kVelocity = 100;
constexpr int kClocksPerStep = 3;

class DeadlineClockIn : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_seq.SelectMidiOut(0));
        ASSERT_TRUE(m_seq.SelectMidiIn(0));
        // A note on every step, its row the step: which step played is in every note-on.
        for (int s = 0; s < kStepsPerBar; ++s)
            m_seq.CurrentLoop().PutCell(s, s, MakeCell(1, kVelocity));
        m_seq.SetFollowClock(true);
    }

    // The steps played, in order, from the note-ons sent.
    std::vector<int> Steps() const {
        std::vector<int> steps;
        for (const MidiMessage& message : m_midi.Messages())
            if (message.IsNoteOn())
                steps.push_back(message.data1);
        return steps;
    }
    bool WaitForSteps(std::size_t nCount) {
        return PumpUiThreadUntil([&] { return Steps().size() >= nCount; }, kTimeout);
    }
    void Send(const MidiMessage& message) { ASSERT_TRUE(m_midi->Inject(0, message)); }
    // One step's three clocks: its step is heard after the first, nothing more after the others.
    void ClockAStep(std::size_t nStepsBefore) {
        Send(MidiMessage::Status(MidiStatus::kClock));
        ASSERT_TRUE(WaitForSteps(nStepsBefore + 1)) << "no step on the first of its clocks";
        for (int i = 1; i < kClocksPerStep; ++i)
            Send(MidiMessage::Status(MidiStatus::kClock));
        std::this_thread::sleep_for(kSettle);
        ASSERT_EQ(Steps().size(), nStepsBefore + 1) << "a step on the second or third clock";
    }

    CVirtualMidi m_midi{1, 1};
    CSequencer m_seq{};
};

TEST_F(DeadlineClockIn, StepsOnTheFirstOfEachThreeClocksStopsAndGoesOnWhereTheSongPositionSays) {
    constexpr int kLongNote = 1; // step 1's note lasts past the stop
    constexpr int kLongLength = 8;
    m_seq.CurrentLoop().PutCell(kLongNote, kLongNote, MakeCell(kLongLength, kVelocity));
    Send(MidiMessage::Status(MidiStatus::kStart));
    for (std::size_t s = 0; s < 4; ++s)
        ASSERT_NO_FATAL_FAILURE(ClockAStep(s));
    EXPECT_EQ(Steps(), (std::vector<int>{0, 1, 2, 3}));

    Send(MidiMessage::Status(MidiStatus::kStop));
    ASSERT_TRUE(PumpUiThreadUntil([&] { return m_seq.PlayingLoop() == nullptr; }, kTimeout));
    EXPECT_TRUE(EveryNoteIsReleased(m_midi.Messages()))
        << "the note still sounding not switched off at the stop";
    for (int i = 0; i < 2 * kClocksPerStep; ++i)
        Send(MidiMessage::Status(MidiStatus::kClock));
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(Steps().size(), 4u) << "a step while stopped";

    // Sixteenth 8 is step 16: the Continue plays from there on the next clock.
    constexpr MidiMessage kSixteenth8{MidiStatus::kSongPosition, 8, 0};
    Send(kSixteenth8);
    Send(MidiMessage::Status(MidiStatus::kContinue));
    for (std::size_t s = 4; s < 6; ++s)
        ASSERT_NO_FATAL_FAILURE(ClockAStep(s));
    EXPECT_EQ(Steps(), (std::vector<int>{0, 1, 2, 3, 16, 17}));
}

TEST_F(DeadlineClockIn, ASourceThatFallsSilentIsFollowedOnTheOwnClock) {
    // 120 BPM: a clock every 20.8 ms, the tempo the own clock goes on at.
    constexpr auto kClockInterval = 20833us;
    Send(MidiMessage::Status(MidiStatus::kStart));
    for (int i = 0; i < 4 * kClocksPerStep; ++i) {
        Send(MidiMessage::Status(MidiStatus::kClock));
        std::this_thread::sleep_for(kClockInterval);
    }
    ASSERT_TRUE(WaitForSteps(4));
    // Half a second without a clock or a Stop, then the own clock's steps.
    EXPECT_TRUE(WaitForSteps(6)) << "playback did not go on when the clocks stopped";
    EXPECT_NE(m_seq.PlayingLoop(), nullptr);
}

TEST_F(DeadlineClockIn, WhileTheClockIsNotFollowedItsMessagesDoNothing) {
    m_seq.SetFollowClock(false);
    Send(MidiMessage::Status(MidiStatus::kStart));
    for (int i = 0; i < 4 * kClocksPerStep; ++i)
        Send(MidiMessage::Status(MidiStatus::kClock));
    std::this_thread::sleep_for(kSettle);
    EXPECT_TRUE(m_midi.Messages().empty());
    EXPECT_EQ(m_seq.PlayingLoop(), nullptr);
}

} // namespace
