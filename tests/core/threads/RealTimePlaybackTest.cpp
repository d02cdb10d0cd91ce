// Playback with the real timer to a virtual device: the right messages in the right order, at
// about the right period. Timing bounds are loose; the benchmarks measure it properly.
#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "midi/MidiOut.h"
#include "platform/system/DeadlineClock.h"
#include "support/EngineCatchUp.h"
#include "support/VirtualMidi.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(RealTimePlayback, NotesGoOutInOrderAtTheStepPeriodAndACueTakesOver) {
    CVirtualMidi midi(1);
    CMidiOut out(0);
    CLoop a, b;
    CDeadlineClock clock;
    CLoopPlayer player(&clock);
    player.SetOutput(&out);
    a.PutCell(0, 60, MakeCell(2, 90));
    a.PutCell(16, 62, MakeCell(2, 91));
    b.PutCell(0, 70, MakeCell(1, 92));
    constexpr int kTempo = 240; // 31 ms a step
    const auto period = std::chrono::milliseconds(CLoopPlayer::StepPeriod(kTempo));

    const auto tPlay = std::chrono::steady_clock::now();
    player.Play(a, kTempo);
    std::this_thread::sleep_for(period * 20);
    player.Cue(b, kTempo);
    std::this_thread::sleep_for(period * 15);
    player.Stop(b);
    ASSERT_TRUE(WaitForEngine(player));

    const auto sent = midi->Sent(0);
    const std::vector<MidiMessage> expected = {
        MidiMessage::NoteOn(1, 60, 90), MidiMessage::NoteOff(1, 60),
        MidiMessage::NoteOn(1, 62, 91), MidiMessage::NoteOff(1, 62),
        MidiMessage::NoteOn(1, 70, 92), MidiMessage::NoteOff(1, 70)};
    ASSERT_GE(sent.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(sent[i].message, expected[i]) << "message " << i;
    // Step k plays at tick k + 1 of a grid that starts with Play, and never before it; b's step 0
    // comes one period after a's last tick, the 32nd. On a busy machine any one tick may be late,
    // so the first is no origin for the others' lower bounds.
    const auto sincePlay = [&](std::size_t i) { return sent[i].time - tPlay; };
    EXPECT_GE(sincePlay(0), period * 1);
    EXPECT_GE(sincePlay(2), period * 17);
    EXPECT_GE(sincePlay(4), period * 33);
    // How late a step may come is no test's to bound on a shared machine: that steps keep to
    // their absolute deadlines is checked on the deadlines themselves (HandOverGrid's tests of the
    // engine's grid on a clock driven by hand), and the lateness is measured by tick_lateness.
}

} // namespace
