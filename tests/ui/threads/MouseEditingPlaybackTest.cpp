// Mouse editing on the loop that the real timer plays at the fastest tempo: drags of every kind
// through the note window's handlers, previews on every move, deletions, and hand-overs to
// another loop and back, while the step reads the same cells on the timer thread. Run under
// ThreadSanitizer too. Whatever the step played meanwhile, every note it switched on is switched
// off by the end.
#include "midi/MidiOut.h"
#include "support/EngineCatchUp.h"
#include "support/NoteBalance.h"
#include "support/NoteEditor.h"
#include "support/VirtualMidi.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <random>
#include <thread>

namespace {

using namespace std::chrono_literals;

int NoteOns(const std::vector<MidiMessage>& messages) {
    return static_cast<int>(
        std::count_if(messages.begin(), messages.end(),
                      [](const MidiMessage& message) { return message.IsNoteOn(); }));
}

class MouseEditingUnderPlayback : public ::testing::Test {
protected:
    // The rows the drags work in, all in view (the top note is 64, 16 rows show).
    static constexpr int kLowRow = 50;
    static constexpr int kRows = 14;

    void PumpPositions() { QCoreApplication::processEvents(); }
    QPoint Random(std::mt19937& random) {
        const int nStep = static_cast<int>(random() % (kStepsPerBar + 4)); // a few past the end
        const int nRow = kLowRow + static_cast<int>(random() % kRows);
        return m_editor.At(nStep, nRow);
    }
    // One drag: a press, a few moves each shown as a preview, a release; now and then with Ctrl,
    // and now and then with the right button deleting the note under the pointer meanwhile.
    void Drag(std::mt19937& random) {
        const Qt::KeyboardModifiers modifiers =
            random() % 4 == 0 ? Qt::ControlModifier : Qt::NoModifier;
        m_editor.Press(Random(random), modifiers);
        const int nMoves = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < nMoves; ++i) {
            m_editor.Move(Random(random), modifiers);
            if (random() % 8 == 0)
                m_editor.RightClick(Random(random));
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
            PumpPositions();
        }
        m_editor.Release(Random(random));
        if (random() % 3 == 0)
            m_editor.RightClick(Random(random));
    }

    // A note placed, pressed with Ctrl, deleted with the right button while held, and the left
    // button released rows higher: the one drag that could leave a velocity without a note.
    void DeleteUnderAVelocityDrag(std::mt19937& random) {
        const int nStep = static_cast<int>(random() % kStepsPerBar);
        const int nRow = kLowRow + static_cast<int>(random() % kRows);
        m_editor.m_loop.PutCell(nStep, nRow, MakeCell(1, 48));
        m_editor.Press(m_editor.At(nStep, nRow), Qt::ControlModifier);
        m_editor.RightClick(m_editor.At(nStep, nRow));
        m_editor.Move(m_editor.At(nStep, nRow + 2), Qt::ControlModifier);
        m_editor.Release(m_editor.At(nStep, nRow + 3));
    }

    CVirtualMidi m_midi{1};
    CMidiOut m_out{0};
    CNoteEditor m_editor;
};

TEST_F(MouseEditingUnderPlayback, DragsOnThePlayingLoopLeaveNoNoteSounding) {
    CLoop& loop = m_editor.m_loop;
    CLoopPlayer& player = m_editor.m_player;
    player.SetOutput(&m_out);
    CLoop other;
    other.PutCell(0, 40, MakeCell(3, 90));
    for (int s = 0; s < kStepsPerBar; s += 4)
        loop.PutCell(s, kLowRow + s % kRows, MakeCell(3, 60));
    player.Play(loop, kMaxTempo);
    std::mt19937 random(15);
    const auto end = std::chrono::steady_clock::now() + 900ms;
    int nDrags = 0;
    while (std::chrono::steady_clock::now() < end) {
        Drag(random);
        if (nDrags % 5 == 0)
            DeleteUnderAVelocityDrag(random);
        // Now and then the other loop takes over at the end of a pass, and later this one again:
        // the drags go on across the hand-overs, on a loop that plays and one that does not.
        if (++nDrags % 10 == 0)
            player.Cue(nDrags % 20 == 0 ? loop : other, kMaxTempo);
    }
    player.Stop();
    ASSERT_TRUE(WaitForEngine(player));
    PumpPositions();
    const std::vector<MidiMessage> messages = m_midi.Messages();
    EXPECT_GT(NoteOns(messages), 20);
    EXPECT_TRUE(EveryNoteIsReleased(messages));
}

} // namespace
