// Undo and redo into the loop that the real timer plays at the fastest tempo: drags and deletes
// through the note window's handlers, bars more and less, pastes, loops inserted and deleted, all
// recorded in the history and undone and redone at random while the step reads the same cells on
// the timer thread, and cues to another loop and back. Run under ThreadSanitizer too. Whatever
// the step played meanwhile, every note it switched on is switched off by the end.
#include "core/EditHistory.h"
#include "core/Sequencer.h"
#include "support/EngineCatchUp.h"
#include "support/NoteBalance.h"
#include "support/NoteEditor.h"
#include "support/VirtualMidi.h"
#include "ui/LoopViews.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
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

// A note window showing the current loop of a sequencer's bank, as the main window's does, its
// edits recorded in a history; the sequencer plays on its own deadline clock and posts the play
// position to the window from the engine's thread.
class UndoUnderPlayback : public ::testing::Test {
protected:
    // The rows the drags work in, all in view (the top note is 64, 16 rows show).
    static constexpr int kLowRow = 50;
    static constexpr int kRows = 14;

    void SetUp() override {
        EnsureUiThreadWakeNotifier();
        m_notes.setGeometry(0, 0, CLoneNoteWindowHost::kWidth, CLoneNoteWindowHost::kHeight);
        m_notes.show();
        m_notes.SetShownLoop([this] { return &View(); }, [this] { return m_seq.PlayingLoop(); });
        m_notes.SetHistory(&m_history);
        ASSERT_TRUE(m_seq.SelectMidiOut(0));
    }

    CLoopView& View() { return m_views.Of(m_seq.CurrentLoop()); }
    // What the main window does after a change of the current loop or its length.
    void ShowCurrentLoop() {
        m_views.KeepOnly(m_seq.Bank());
        View().UpdateScrollBars();
        View().RepaintAll();
    }
    void Pump() { QCoreApplication::processEvents(); }
    void ShowPositions() {
        EngineEvent event;
        while (m_seq.TakeEvent(event))
            if (event.kind == EngineEvent::Kind::Position)
                m_notes.OnLoopPosition(event.nValue);
    }
    QPoint Random(std::mt19937& random) {
        const CLoopView& view = View();
        const int nStep = static_cast<int>(random() % (kStepsPerBar + 4)); // a few past the end
        const int nRow = kLowRow + static_cast<int>(random() % kRows);
        return QPoint((nStep - view.m_nLeftStep) * kStepWidth + kStepWidth / 2,
                      (view.m_nTopNote - nRow) * kRowHeight + kRowHeight / 2);
    }
    // A drag of any mode, now and then with the right button deleting meanwhile: through the
    // window's own handlers, as the mouse gives them.
    void Drag(std::mt19937& random) {
        const Qt::KeyboardModifiers modifiers =
            random() % 4 == 0 ? Qt::ControlModifier : Qt::NoModifier;
        m_notes.OnLButtonDown(modifiers, Random(random));
        for (int i = 1 + static_cast<int>(random() % 4); i > 0; --i) {
            m_notes.OnMouseMove(modifiers, Random(random));
            if (random() % 8 == 0)
                m_notes.OnRButtonUp(Random(random));
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
            Pump();
        }
        m_notes.OnLButtonUp(Random(random));
    }
    // A few undos or redos in a row.
    void UndoOrRedo(std::mt19937& random) {
        for (int i = 1 + static_cast<int>(random() % 3); i > 0; --i) {
            if (random() % 2 ? m_history.Undo() : m_history.Redo())
                ShowCurrentLoop();
            Pump();
        }
    }
    void BankCommand(std::mt19937& random) {
        CLoopBank& bank = m_seq.Bank();
        switch (random() % 5) {
        case 0:
            m_history.LengthenLoop();
            break;
        case 1:
            m_history.ShortenLoop();
            break;
        case 2:
            bank.CopyLoop();
            bank.StepLoop(+1);
            m_history.PasteLoop();
            break;
        case 3:
            if (random() % 2)
                m_history.InsertLoop();
            else
                m_history.DeleteCurrentLoop();
            break;
        default:
            bank.StepLoop(random() % 2 ? +1 : -1);
            break;
        }
        ShowCurrentLoop();
    }

    CVirtualMidi m_midi{1};
    CNoteWindow m_notes;
    CLoneNoteWindowHost m_host{m_notes};
    CLoopViews m_views{&m_host};
    // The play positions to the note window, as the main window shows them.
    CEngineEventPump m_pump{[this] { ShowPositions(); }};
    // After the windows it shows itself in, so that it stops first.
    CSequencer m_seq{&m_pump};
    CEditHistory m_history{m_seq};
};

TEST_F(UndoUnderPlayback, UndoAndRedoIntoThePlayingLoopLeaveNoNoteSounding) {
    m_seq.SetTempo(kMaxTempo);
    // Three loops with a note on every step, so that whatever is undone something plays.
    while (m_seq.Bank().Count() < 3)
        m_seq.Bank().InsertLoop();
    for (CLoop* pLoop : m_seq.Bank().Loops())
        for (int s = 0; s < kStepsPerBar; ++s)
            pLoop->PutCell(s, kLowRow + s % kRows, MakeCell(3, 60));
    ShowCurrentLoop();
    m_seq.PlayCurrentLoop();
    std::mt19937 random(28);
    const auto end = std::chrono::steady_clock::now() + 900ms;
    for (int n = 1; std::chrono::steady_clock::now() < end; ++n) {
        Drag(random);
        if (n % 2 == 0)
            UndoOrRedo(random);
        if (n % 6 == 0)
            BankCommand(random);
        // A bar less stops the current loop, and a delete may take the one that played: the
        // current loop plays again, or now and then another loop takes over at a pass's end.
        if (!m_seq.PlayingLoop())
            m_seq.PlayCurrentLoop();
        else if (n % 7 == 0)
            m_seq.CueLoop(static_cast<int>(random() % 3));
    }
    m_seq.StopPlaying();
    ASSERT_TRUE(WaitForEngine(m_seq.Player()));
    Pump();
    const std::vector<MidiMessage> messages = m_midi.Messages();
    EXPECT_GT(NoteOns(messages), 20);
    EXPECT_TRUE(EveryNoteIsReleased(messages));
    EXPECT_GT(m_history.StepCount(), 0u);
}

} // namespace
