// The engine on a deadline clock driven by hand, through a recording port: every step, hand-over
// and command to the unit of time.
#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "midi/MidiOut.h"
#include "support/VirtualMidi.h"
#include "support/system/ManualClock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

MidiMessage On(int note, int velocity, int channel = 1) {
    return MidiMessage::NoteOn(channel, note, velocity);
}
MidiMessage Off(int note, int channel = 1) {
    return MidiMessage::NoteOff(channel, note);
}

class Playback : public ::testing::Test {
protected:
    Playback() { m_player.SetOutput(&m_out); }

    CVirtualMidi m_midi{1};
    CManualClock m_clock;
    CEngineEvents m_events;
    CMidiOut m_out{0};
    CLoop m_a;
    CLoop m_b;
    // After the loops, so that it stops before they go.
    CLoopPlayer m_player{&m_clock, &m_events};

    // Messages sent during the next n steps.
    std::vector<MidiMessage> Tick(int n = 1) {
        m_midi->ClearSent(0);
        m_clock.Ticks(n);
        return m_midi.Messages();
    }
    // The positions the engine told since the last look, as the note window takes them.
    std::vector<int> Positions() {
        std::vector<int> positions;
        EngineEvent event;
        while (m_events.Take(event))
            if (event.kind == EngineEvent::Kind::Position)
                positions.push_back(event.nValue);
        return positions;
    }
    // The clock's nanoseconds of n steps at a tempo, as the engine counts them.
    static ClockTime Steps(std::int64_t n, int nTempo) {
        return n * 60 * CManualClock::kNsPerSecond / (nTempo * kStepsPerBeat);
    }
};

TEST(StepPeriod, TruncatesToWholeMillisecondsAndKeepsTempoInRange) {
    const struct {
        int nTempo;
        int nPeriod;
    } cases[] = {{120, 62},
                 {30, 250},
                 {100, 75},
                 {125, 60},
                 {480, 15},
                 // Out of range: taken as the nearest end, never a division by zero.
                 {0, 250},
                 {-5, 250},
                 {29, 250},
                 {481, 15},
                 {100000, 15}};
    for (const auto& c : cases)
        EXPECT_EQ(CLoopPlayer::StepPeriod(c.nTempo), c.nPeriod) << "tempo " << c.nTempo;
}

TEST_F(Playback, ANoteSoundsForItsLengthAndRepeatsAfterTheWrap) {
    m_a.PutCell(0, 60, MakeCell(4, 72));
    m_player.Play(m_a, 120);
    EXPECT_TRUE(m_midi.Messages().empty()) << "nothing sounds before the first tick";

    EXPECT_EQ(Tick(), std::vector<MidiMessage>{Packed(0x483C90)});
    EXPECT_TRUE(Tick(3).empty());
    EXPECT_EQ(Tick(), std::vector<MidiMessage>{Packed(0x3C80)}); // tick 5
    EXPECT_TRUE(Tick(26).empty());
    EXPECT_TRUE(Tick().empty()); // tick 32 plays step 31 and wraps
    std::vector<int> positions = Positions();
    EXPECT_EQ(positions.back(), 0);
    EXPECT_EQ(Tick(), std::vector<MidiMessage>{On(60, 72)});
    for (int nPos : Positions())
        positions.push_back(nPos);
    ASSERT_EQ(positions.size(), 33u);
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(positions[i], i + 1);
}

TEST_F(Playback, NoteOffsOfATickGoOutBeforeItsNoteOns) {
    m_a.PutCell(0, 60, MakeCell(2, 50));
    m_a.PutCell(2, 60, MakeCell(2, 60));
    m_a.PutCell(2, 10, MakeCell(1, 70));
    m_a.PutCell(0, 90, MakeCell(2, 80));
    m_player.Play(m_a, 120);
    Tick(2);
    EXPECT_EQ(Tick(), (std::vector<MidiMessage>{Off(60), Off(90), On(10, 70), On(60, 60)}));
}

TEST_F(Playback, MarkerCellsAndReplacedCountdowns) {
    m_a.PutCell(0, 20, MakeCell(0, 100));              // note-on without length
    m_a.PutCell(1, 21, MakeCell(0, kNoteOffVelocity)); // note-off
    m_a.PutCell(0, 30, MakeCell(6, 40));
    m_a.PutCell(2, 30, MakeCell(2, 41)); // replaces the countdown: no note-off of its own
    m_player.Play(m_a, 120);
    EXPECT_EQ(Tick(), (std::vector<MidiMessage>{On(20, 100), On(30, 40)}));
    EXPECT_EQ(Tick(), std::vector<MidiMessage>{Off(21)});
    EXPECT_EQ(Tick(), std::vector<MidiMessage>{On(30, 41)});
    EXPECT_TRUE(Tick().empty());
    EXPECT_EQ(Tick(), std::vector<MidiMessage>{Off(30)}); // two steps after the second start
    EXPECT_TRUE(Tick(10).empty());
    m_a.PutCell(20, 40, MakeCell(50, 90)); // a long note, sounding when stopped
    Tick(6);
    m_midi->ClearSent(0);
    m_player.Stop(m_a);
    // Only counted notes are switched off; the note-on without length keeps sounding.
    EXPECT_EQ(m_midi.Messages(), std::vector<MidiMessage>{Off(40)});
}

TEST_F(Playback, CountdownsRunOnAcrossTheWrap) {
    m_a.PutCell(30, 50, MakeCell(5, 64));
    m_player.Play(m_a, 120);
    Tick(31);
    EXPECT_TRUE(Tick(4).empty()); // steps 31, 0, 1, 2
    EXPECT_EQ(Tick(), std::vector<MidiMessage>{Off(50)});
}

TEST_F(Playback, ChannelIsReadAtEachNoteOnAndItsNoteOffFollowsIt) {
    m_a.PutCell(0, 36, MakeCell(1, 96));
    m_a.PutCell(1, 38, MakeCell(2, 90));
    m_player.SetOutChannel(10);
    m_player.Play(m_a, 120);
    EXPECT_EQ(Tick(), std::vector<MidiMessage>{Packed(0x602499)});
    m_player.SetOutChannel(3);
    // The note switched on on channel 10 is switched off there, not on the new channel.
    EXPECT_EQ(Tick(), (std::vector<MidiMessage>{Off(36, 10), On(38, 90, 3)}));
    m_player.SetOutChannel(4);
    Tick();
    EXPECT_EQ(Tick(), std::vector<MidiMessage>{Off(38, 3)});
}

// The output channel changes while notes sound (the settings are changed during a performance):
// no note may be left sounding on the channel it started on.
TEST_F(Playback, NotesSoundingWhenTheChannelChangesAreSwitchedOffOnTheirOwnChannel) {
    m_a.PutCell(0, 40, MakeCell(20, 64)); // still sounding when stopped
    m_a.PutCell(0, 30, MakeCell(6, 40));
    m_a.PutCell(2, 30, MakeCell(2, 41)); // starts again, on the new channel, while it counts
    m_player.Play(m_a, 120);
    Tick();
    m_player.SetOutChannel(2);
    Tick();
    EXPECT_EQ(Tick(), (std::vector<MidiMessage>{Off(30, 1), On(30, 41, 2)}));
    Tick();
    EXPECT_EQ(Tick(), std::vector<MidiMessage>{Off(30, 2)});
    m_player.SetOutChannel(7);
    m_midi->ClearSent(0);
    m_player.Stop(m_a);
    EXPECT_EQ(m_midi.Messages(), std::vector<MidiMessage>{Off(40, 1)});
}

TEST_F(Playback, AHandOverSwitchesOffTheOldLoopsNotesOnTheirChannel) {
    m_a.PutCell(0, 61, MakeCell(40, 72)); // runs past the end of the pass
    m_player.Play(m_a, 120);
    Tick();
    m_player.SetOutChannel(9);
    m_player.Cue(m_b, 120);
    EXPECT_EQ(Tick(kStepsPerBar - 1), std::vector<MidiMessage>{Off(61, 1)});
    EXPECT_EQ(m_player.PlayingLoop(), &m_b);
}

TEST_F(Playback, VelocitiesAboveMidiRangeAreSentAsTheLoudestDataByte) {
    m_a.PutCell(0, 60, MakeCell(1, 254));
    m_a.PutCell(1, 61, MakeCell(0, 200));
    m_player.Play(m_a, 120);
    EXPECT_EQ(Tick(), std::vector<MidiMessage>{On(60, 127)});
    EXPECT_EQ(Tick(), (std::vector<MidiMessage>{Off(60), On(61, 127)}));
}

TEST_F(Playback, ACuedLoopTakesOverAtTheEndOfThePassAtTheOldTempo) {
    m_a.PutCell(31, 60, MakeCell(8, 72)); // still counting at the hand-over
    m_b.PutCell(0, 62, MakeCell(1, 80));
    const ClockTime nStart = m_clock.Now();
    m_player.Play(m_a, 200);
    Tick(10);
    m_player.Cue(m_b, 55); // the tempo given is not used
    Tick(21);
    EXPECT_EQ(m_player.PlayingLoop(), &m_a);

    EXPECT_EQ(Tick(), (std::vector<MidiMessage>{On(60, 72), Off(60)})); // plays step 31, hands over
    // The tick that hands over tells where the old loop stopped: at its end.
    EXPECT_EQ(Positions().back(), 32);
    EXPECT_EQ(m_player.PlayingLoop(), &m_b);
    EXPECT_EQ(m_player.CuedLoop(), nullptr);
    EXPECT_EQ(m_player.Tempo(), 200);
    EXPECT_EQ(m_player.Position(), 0);
    // b's first step is the old grid's next: one period after a's last, at a's tempo.
    EXPECT_EQ(m_clock.NextDeadline(), nStart + Steps(33, 200));
    EXPECT_EQ(Tick(), std::vector<MidiMessage>{On(62, 80)});
}

TEST_F(Playback, TheLaterOfTwoCuesWins) {
    m_player.Play(m_a, 120);
    CLoop c;
    m_player.Cue(m_b, 120);
    m_player.Cue(c, 120);
    Tick(kStepsPerBar);
    EXPECT_EQ(m_player.PlayingLoop(), &c);
    m_player.Stop(c);
}

TEST_F(Playback, CueingThePlayingLoopRestartsItAtTheEndOfThePass) {
    m_a.PutCell(30, 70, MakeCell(10, 90));
    m_player.Play(m_a, 120);
    Tick(5);
    m_player.Cue(m_a, 120);
    Tick(25);
    EXPECT_EQ(Tick(2), (std::vector<MidiMessage>{On(70, 90), Off(70)}));
    EXPECT_EQ(m_player.PlayingLoop(), &m_a);
    EXPECT_EQ(m_player.Position(), 0);
    EXPECT_EQ(Positions().back(), 0);
}

TEST_F(Playback, CueWithNothingPlayingStartsAtOnceAtTheTempoGiven) {
    const ClockTime nStart = m_clock.Now();
    m_player.Cue(m_b, 240);
    EXPECT_EQ(m_player.PlayingLoop(), &m_b);
    EXPECT_EQ(m_player.Tempo(), 240);
    EXPECT_EQ(m_clock.NextDeadline(), nStart + Steps(1, 240)) << "step 0 one period later";
    m_b.PutCell(0, 50, MakeCell(1, 60));
    EXPECT_EQ(Tick(), std::vector<MidiMessage>{On(50, 60)});
}

TEST_F(Playback, SetTempoRetimesOnlyThePlayingLoop) {
    m_player.SetTempo(m_b, 300);
    EXPECT_EQ(m_player.PlayingLoop(), nullptr);
    EXPECT_EQ(m_clock.NextDeadline(), kNever) << "nothing plays: no step asked for";

    m_player.Play(m_a, 120);
    Tick(7);
    m_player.SetTempo(m_b, 77); // not the playing loop
    EXPECT_EQ(m_player.Tempo(), 120);
    EXPECT_EQ(m_clock.NextDeadline(), m_clock.Now() + Steps(1, 120));
    m_clock.Advance(Steps(1, 120) / 3);
    m_player.SetTempo(m_a, 300);
    EXPECT_EQ(m_clock.NextDeadline(), m_clock.Now() + Steps(1, 300)) << "one new period from now";
    EXPECT_EQ(m_player.Tempo(), 300);
    EXPECT_EQ(m_player.Position(), 7);
    m_player.Cue(m_b, 120);
    Tick(kStepsPerBar - 7);
    EXPECT_EQ(m_player.PlayingLoop(), &m_b);
    EXPECT_EQ(m_player.Tempo(), 300);
}

TEST_F(Playback, PlayOnThePlayingLoopSwitchesOffItsNotesAndRestarts) {
    m_a.PutCell(0, 60, MakeCell(8, 72));
    m_player.Play(m_a, 120);
    Tick(3);
    m_midi->ClearSent(0);
    m_player.Play(m_a, 120);
    EXPECT_EQ(m_midi.Messages(), std::vector<MidiMessage>{Off(60)});
    EXPECT_EQ(m_player.Position(), 0);
    EXPECT_EQ(Tick(), std::vector<MidiMessage>{On(60, 72)});
}

TEST_F(Playback, StoppingOrStartingAnotherLoopDropsTheCue) {
    m_player.Play(m_a, 120);
    m_player.Cue(m_b, 120);
    CLoop c;
    m_player.Play(c, 120);
    Tick(kStepsPerBar);
    EXPECT_EQ(m_player.PlayingLoop(), &c);
    m_player.Stop(c);
    EXPECT_EQ(m_player.PlayingLoop(), nullptr);
    m_player.Stop(c); // nothing plays: nothing happens
    EXPECT_EQ(m_midi.Messages().size(), 0u);
}

// However late the clock wakes, a restarted loop's first step comes one period after the restart,
// and a clock that fell more than a period behind skips what it missed rather than bursting.
TEST_F(Playback, ARestartTakesUpANewGridAndALateClockSkipsWhatItMissed) {
    m_a.PutCell(0, 60, MakeCell(1, 72));
    m_player.Play(m_a, 120);
    Tick(3);
    m_player.Stop(m_a);
    m_clock.Advance(Steps(1, 120) / 2);
    m_player.Play(m_a, 120);
    EXPECT_EQ(m_clock.NextDeadline(), m_clock.Now() + Steps(1, 120));
    EXPECT_EQ(Tick(), std::vector<MidiMessage>{On(60, 72)});
    m_clock.Advance(Steps(10, 120));
    Tick();
    // The late step, the eight missed after it skipped, and the one due now.
    EXPECT_EQ(m_player.Position(), 3);
    EXPECT_GT(m_clock.NextDeadline(), m_clock.Now());
}

} // namespace

namespace {

TEST_F(Playback, ReleaseStopsTheLoopOrClearsTheCueThatNamesIt) {
    m_a.PutCell(0, 60, MakeCell(8, 72));
    m_player.Play(m_a, 120);
    m_player.Cue(m_b, 120);
    m_player.Release(m_b);
    EXPECT_EQ(m_player.CuedLoop(), nullptr);
    EXPECT_EQ(m_player.PlayingLoop(), &m_a) << "a loop released while cued leaves the player be";
    Tick();
    m_midi->ClearSent(0);
    m_player.Release(m_a);
    EXPECT_EQ(m_player.PlayingLoop(), nullptr);
    EXPECT_EQ(m_midi.Messages(), std::vector<MidiMessage>{Off(60)});
    m_player.Release(m_a); // neither plays nor is cued: nothing
    EXPECT_TRUE(Tick().empty());
}

} // namespace
