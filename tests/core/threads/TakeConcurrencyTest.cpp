// Takes on the loop that the real deadline clock plays at the fastest tempo: an instrument plays
// on its own thread (as RtMidi's delivers) into the armed sequencer, while the user-interface
// thread drains the engine's events and writes the takes, edits cells of the same loop, changes
// the take mode, arms and disarms, undoes and redoes, and adds and removes a bar. Run under
// ThreadSanitizer too. Whatever played meanwhile, every note it switched on is switched off by
// the end, and the loop's cells are notes as a loop holds them.
#include "core/EditHistory.h"
#include "core/Sequencer.h"
#include "support/EngineCatchUp.h"
#include "support/NoteBalance.h"
#include "support/VirtualMidi.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <utility>

namespace {

using namespace std::chrono_literals;

constexpr int kInChannel = 3;
constexpr int kLowRow = 48;
constexpr int kRows = 16;
constexpr int kRecordNote = 100;

// The events, and how many of them told of a take written.
int Drain(CSequencer& seq) {
    int nWritten = 0;
    EngineEvent event;
    while (seq.TakeEvent(event))
        nWritten += event.kind == EngineEvent::Kind::TakeWritten ? 1 : 0;
    return nWritten;
}

TEST(TakeConcurrency, TakesOnThePlayingLoopLeaveNoNoteSoundingAndTheCellsValid) {
    CVirtualMidi midi{1, 1};
    CSequencer seq;
    CEditHistory history{seq};
    ASSERT_TRUE(seq.SelectMidiOut(0));
    ASSERT_TRUE(seq.SelectMidiIn(0));
    seq.SetInChannel(kInChannel);
    seq.SetEcho(true);
    seq.SetTempo(kMaxTempo);
    RecordSettings settings;
    settings.nControlNote = kRecordNote;
    seq.SetRecording(settings);
    CLoop& loop = seq.CurrentLoop();
    for (int nStep = 0; nStep < kStepsPerBar; nStep += 4)
        loop.PutCell(nStep, kLowRow + nStep % kRows, MakeCell(2, 60));
    seq.SetRecordArmed(true);
    seq.PlayCurrentLoop();

    // The instrument: notes on a few rows, the record control now and then, every key let go at
    // the end.
    std::atomic<bool> bPlaying{true};
    std::thread instrument([&] {
        std::mt19937 random(7);
        std::array<bool, kNotes> held{};
        for (int i = 0; bPlaying.load(); ++i) {
            const int nRow = kLowRow + static_cast<int>(random() % kRows);
            const bool bOn = !held[static_cast<std::size_t>(nRow)] || random() % 3 == 0;
            midi->Inject(
                0, bOn ? MidiMessage::NoteOn(kInChannel, nRow, 1 + static_cast<int>(random() % 127))
                       : MidiMessage::NoteOff(kInChannel, nRow));
            held[static_cast<std::size_t>(nRow)] = bOn;
            if (i % 97 == 0)
                midi->Inject(0, MidiMessage::NoteOn(kInChannel, kRecordNote, 100));
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 1500));
        }
        for (int nRow = 0; nRow < kNotes; ++nRow)
            if (held[static_cast<std::size_t>(nRow)])
                midi->Inject(0, MidiMessage::NoteOff(kInChannel, nRow));
    });

    std::mt19937 random(11);
    const auto end = std::chrono::steady_clock::now() + 900ms;
    int nWritten = 0;
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        nWritten += Drain(seq);
        CLoop& current = seq.CurrentLoop();
        const int nStep = static_cast<int>(random() % static_cast<unsigned>(current.StepCount()));
        current.PutCell(nStep, kLowRow + static_cast<int>(random() % kRows),
                        random() % 2 ? CELL{0} : MakeCell(1, 90));
        if (i % 40 == 0) {
            settings.mode = static_cast<TakeMode>(random() % 3);
            seq.SetRecording(settings);
        }
        if (i % 60 == 0)
            seq.ToggleRecordArmed();
        if (i % 25 == 0)
            random() % 2 ? history.Undo() : history.Redo();
        if (i % 150 == 0)
            history.LengthenLoop();
        if (i % 150 == 75) {
            history.ShortenLoop();
            seq.PlayCurrentLoop(); // a bar less stops the loop
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
    }
    bPlaying.store(false);
    instrument.join();
    seq.StopPlaying();
    ASSERT_TRUE(WaitForEngine(seq.Player()));
    Drain(seq);

    EXPECT_GT(nWritten, 0) << "takes were written while the loop played";
    EXPECT_TRUE(EveryNoteIsReleased(midi.Messages()));
    const CLoop& played = seq.CurrentLoop();
    for (int nRow = 0; nRow < kNotes; ++nRow) {
        for (int nStep = 0; nStep < played.StepCount(); ++nStep) {
            const CELL cell = played.CellAt(nStep, nRow);
            if (cell == 0)
                continue;
            EXPECT_GE(CellLength(cell), 1);
            EXPECT_LE(CellLength(cell), played.StepCount() - nStep);
            EXPECT_GE(CellVelocity(cell), 1);
            EXPECT_LE(CellVelocity(cell), 127);
        }
    }
}

} // namespace
