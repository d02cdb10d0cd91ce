// Undo and redo in the program: drags of every mode and right-click deletes in the note window,
// each one step whatever the pointer did between press and release; the keys (Ctrl+Z undoes,
// Ctrl+Shift+Z and Ctrl+Y redo, z alone still cues); the bank's commands from the panel and the
// keys, undone with the changed loop shown current; a press of the tempo or program buttons, one
// step however long it repeated; New and Open clear the history, Save keeps it.
#include "core/Loop.h"
#include "support/CountingMainWnd.h"
#include "support/DialogScript.h"
#include "support/FileDialogScript.h"
#include "support/ManualTimers.h"
#include "support/MessageBoxScript.h"
#include "support/NoteEditor.h"
#include "support/ProfileSandbox.h"
#include "support/RunningProgram.h"
#include "support/SongBytes.h"
#include "support/TempDir.h"
#include "support/VirtualMidi.h"
#include "ui/HotSpots.h"
#include "ui/MainWnd.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Checks that edits can be taken back and made again, largely through mouse and key events sent to
// the window. UndoOnScreen runs the whole program and drags in its note window; UndoCommands holds
// a bare main window with three marked loops and calls the commands on it. The usual course is to
// snapshot the cells, act, count the history's steps, undo and compare, then redo and compare.
// Cells put straight into a loop are not recorded, so the set-up adds no step.
constexpr int kRow = 60;

enum class Key { Undo, RedoShift, RedoY };

// Every cell of a loop that is not empty.
std::vector<PlacedCell> CellsOf(const CLoop& loop) {
    // Sorted by row, then by step, since the lists are compared element by element. Expected lists
    // have to follow this order: DeleteDuringAMove names the note on kRow - 3 before the one on
    // kRow.
    std::vector<PlacedCell> cells;
    for (int n = 0; n < kNotes; ++n)
        for (int s = 0; s < loop.StepCount(); ++s)
            if (const CELL cell = loop.CellAt(s, n); cell != 0)
                cells.push_back({s, n, cell});
    return cells;
}

// The running program, its note window driven by the mouse as a user's drags drive it and its
// keys typed where the focus is.
// Public: the table's gestures below drive it.
class UndoOnScreen : public ::testing::Test {
public:
    void SetUp() override {
        m_program.emplace();
        m_pWnd = m_program->Wnd();
        ASSERT_NE(m_pWnd, nullptr);
    }
    void TearDown() override { m_program.reset(); }

    CSequencer& Seq() const { return m_pWnd->Sequencer(); }
    CLoop& Loop() const { return Seq().CurrentLoop(); }
    QPoint At(int nStep, int nRow) const {
        // Read anew for each point, so a view that has scrolled still gets the right pixel. Rows
        // count down from the top note: with top note 100, row 60 is 40 rows down. The added
        // halves aim at the middle of the cell, away from its borders.
        const CLoopView& view = m_pWnd->CurrentView();
        return QPoint((nStep - view.m_nLeftStep) * kStepWidth + kStepWidth / 2,
                      (view.m_nTopNote - nRow) * kRowHeight + kRowHeight / 2);
    }
    void Press(int nStep, int nRow) {
        QTest::mousePress(&m_pWnd->m_wndNotes, Qt::LeftButton, m_modifiers, At(nStep, nRow));
    }
    void Move(int nStep, int nRow) {
        const QPoint pt = At(nStep, nRow);
        // Built by hand so that it says what a drag says: no button changed, the left one still
        // held, and the modifiers of the gesture. sendEvent returns after the window has handled
        // it.
        QMouseEvent move(QEvent::MouseMove, QPointF(pt),
                         QPointF(m_pWnd->m_wndNotes.mapToGlobal(pt)), Qt::NoButton, Qt::LeftButton,
                         m_modifiers);
        QApplication::sendEvent(&m_pWnd->m_wndNotes, &move);
    }
    void Release(int nStep, int nRow) {
        QTest::mouseRelease(&m_pWnd->m_wndNotes, Qt::LeftButton, m_modifiers, At(nStep, nRow));
    }
    void RightClick(int nStep, int nRow) {
        QTest::mouseClick(&m_pWnd->m_wndNotes, Qt::RightButton, {}, At(nStep, nRow));
    }
    void Type(Key key) {
        const Qt::KeyboardModifiers modifiers =
            Qt::ControlModifier | (key == Key::RedoShift ? Qt::ShiftModifier : Qt::NoModifier);
        QTest::keyClick(&m_pWnd->m_wndNotes, key == Key::RedoY ? Qt::Key_Y : Qt::Key_Z, modifiers);
    }
    QPoint HotSpot(int i) const { return m_pWnd->m_rcHot[i].center(); }
    // The keys held through a gesture.
    Qt::KeyboardModifiers m_modifiers;

    CProfileSandbox m_settings;
    CVirtualMidi m_midi{1};
    CMessageBoxScript m_boxes;
    std::optional<CRunningProgram> m_program;
    CMainWnd* m_pWnd = nullptr;
};

struct DragUndoCase {
    const char* name;
    // Put into the loop before the gesture and expected back after the undos, so it has to be in
    // the order of CellsOf.
    std::vector<PlacedCell> before;
    bool bControl;
    std::function<void(UndoOnScreen&)> gesture;
    std::size_t nSteps;
};

std::ostream& operator<<(std::ostream& os, const DragUndoCase& c) {
    return os << c.name;
}

class DragUndo : public UndoOnScreen, public ::testing::WithParamInterface<DragUndoCase> {};

// The gestures, through the fixture's mouse.
struct Gestures {
    static void Draw(UndoOnScreen& t) {
        UndoOnScreen& d = t;
        // The pointer goes up three rows and even left of where it was pressed before it ends at
        // step 8; none of this may add a step.
        d.Press(4, kRow);
        d.Move(9, kRow + 3);
        d.Move(2, kRow);
        d.Release(8, kRow);
    }
    static void MoveNote(UndoOnScreen& t) {
        UndoOnScreen& d = t;
        d.Press(10, kRow);
        // Nine moves over steps 11 to 19, the row changing with each: 11 gives kRow + 2, 12 gives
        // kRow, 13 gives kRow + 1.
        for (int s = 11; s < 20; ++s)
            d.Move(s, kRow + s % 3);
        d.Release(20, kRow + 2);
    }
    static void ResizeByItsEnd(UndoOnScreen& t) {
        UndoOnScreen& d = t;
        d.Press(12, kRow); // the last step of the note from 10
        d.Move(20, kRow);
        d.Release(16, kRow);
    }
    static void Velocity(UndoOnScreen& t) {
        UndoOnScreen& d = t;
        // The pointer keeps to step 10 and only climbs; with Ctrl held, as the table asks, this
        // changes the velocity instead of the place.
        d.Press(10, kRow);
        d.Move(10, kRow + 1);
        d.Release(10, kRow + 3);
    }
    static void RightClickDelete(UndoOnScreen& t) { t.RightClick(11, kRow); }
    // The right button deletes another note while the left drags: two steps.
    static void DeleteDuringAMove(UndoOnScreen& t) {
        UndoOnScreen& d = t;
        d.Press(10, kRow);
        d.Move(15, kRow);
        // Falls on the note at step 0, not the one being dragged. The drag goes on afterwards and
        // must still end as a step of its own.
        d.RightClick(0, kRow - 3);
        d.Move(16, kRow);
        d.Release(17, kRow);
    }
};

TEST_P(DragUndo, EachDragIsOneStepUndoneAndRedoneByTheKeys) {
    const DragUndoCase& c = GetParam();
    for (const PlacedCell& p : c.before)
        Loop().PutCell(p.nStep, p.nRow, p.cell);
    m_modifiers = c.bControl ? Qt::ControlModifier : Qt::NoModifier;
    c.gesture(*this);
    m_modifiers = {};
    const std::vector<PlacedCell> after = CellsOf(Loop());
    ASSERT_NE(after, c.before);
    EXPECT_EQ(m_pWnd->History().StepCount(), c.nSteps);

    for (std::size_t i = 0; i < c.nSteps; ++i)
        Type(Key::Undo);
    EXPECT_EQ(CellsOf(Loop()), c.before);
    // The first redo uses Ctrl+Shift+Z and the second Ctrl+Y, so the case of two steps covers both
    // keys.
    for (std::size_t i = 0; i < c.nSteps; ++i)
        Type(i % 2 ? Key::RedoY : Key::RedoShift);
    EXPECT_EQ(CellsOf(Loop()), after);
}

INSTANTIATE_TEST_SUITE_P(
    EveryMode, DragUndo,
    ::testing::Values(
        DragUndoCase{"DrawANewNote", {}, false, Gestures::Draw, 1},
        DragUndoCase{"MoveANote", {{10, kRow, MakeCell(3, 60)}}, false, Gestures::MoveNote, 1},
        DragUndoCase{
            "ResizeANote", {{10, kRow, MakeCell(3, 60)}}, false, Gestures::ResizeByItsEnd, 1},
        DragUndoCase{
            "VelocityWithCtrl", {{10, kRow, MakeCell(3, 60)}}, true, Gestures::Velocity, 1},
        DragUndoCase{"RightClickDelete",
                     {{10, kRow, MakeCell(3, 60)}},
                     false,
                     Gestures::RightClickDelete,
                     1},
        DragUndoCase{"DeleteDuringAMove",
                     {{0, kRow - 3, MakeCell(2, 24)}, {10, kRow, MakeCell(3, 60)}},
                     false,
                     Gestures::DeleteDuringAMove,
                     2}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(UndoOnScreen, NothingIsUndoneWhileADragIsHeld) {
    Loop().PutCell(3, kRow, MakeCell(2, 60));
    Press(5, kRow);
    Release(7, kRow);
    Press(3, kRow);
    Move(9, kRow);
    // Comes in the middle of the drag and has to be ignored. If it were carried out, the note
    // drawn at step 5 would be gone from the list below.
    Type(Key::Undo);
    Release(9, kRow);
    EXPECT_EQ(CellsOf(Loop()),
              (std::vector<PlacedCell>{{5, kRow, MakeCell(2, CNoteWindow::kDefaultVelocity)},
                                       {9, kRow, MakeCell(2, 60)}}));
    // The first takes back the move from 3 to 9, the second the drawn note. The note at 3 was put
    // there directly and stays.
    Type(Key::Undo);
    Type(Key::Undo);
    EXPECT_EQ(CellsOf(Loop()), (std::vector<PlacedCell>{{3, kRow, MakeCell(2, 60)}}));
}

// However long the button repeats, and whether the press ends in a release or in the capture
// taken away.
TEST_F(UndoOnScreen, APressOfTheTempoOrProgramButtonsIsOneStep) {
    const int nTempo = Seq().Tempo();
    const int nProgram = Seq().Program();
    QTest::mousePress(m_pWnd, Qt::LeftButton, {}, HotSpot(kTempoUp));
    // Calls the timer's handler instead of waiting for it. The press counts once itself, so the
    // tempo rises by 1 + 30 = 31.
    for (int i = 0; i < 30; ++i)
        m_pWnd->OnRepeatTimer();
    QTest::mouseRelease(m_pWnd, Qt::LeftButton, {}, HotSpot(kTempoUp));
    QTest::mousePress(m_pWnd, Qt::LeftButton, {}, HotSpot(kProgramDown));
    // One step down at the press and one here: from program 0 it goes round to 127 and then 126.
    m_pWnd->OnRepeatTimer();
    // The window loses the pointer, as when another program grabs it.
    m_pWnd->OnCaptureChanged();
    EXPECT_EQ(m_pWnd->m_nPressed, -1);
    ASSERT_EQ(Seq().Tempo(), nTempo + 31);
    ASSERT_EQ(Seq().Program(), 126);
    EXPECT_EQ(m_pWnd->History().StepCount(), 2u);

    Type(Key::Undo);
    EXPECT_EQ(Seq().Program(), nProgram);
    EXPECT_EQ(m_pWnd->TempoText(), std::to_string(nTempo + 31));
    Type(Key::Undo);
    EXPECT_EQ(Seq().Tempo(), nTempo);
    EXPECT_EQ(m_pWnd->TempoText(), std::to_string(nTempo));
    Type(Key::RedoY);
    EXPECT_EQ(Seq().Tempo(), nTempo + 31);
}

class UndoCommands : public ::testing::Test {
protected:
    CVirtualMidi m_midi{1};
    CManualTimers m_timers;
    CTempDir m_dir;
    CMessageBoxScript m_boxes;
    CFileDialogScript m_dialogs;
    CCountingMainWnd m_wnd;

    void SetUp() override {
        m_wnd.show();
        m_wnd.SelectMidiOut(0);
        while (Bank().Count() < 3)
            Bank().InsertLoop();
        // Loop i gets a note on row i with velocity 10, 20 or 30, so a snapshot tells the loops
        // apart and shows when one is gone, moved or overwritten.
        for (int i = 0; i < 3; ++i)
            Bank().Loop(i).PutCell(0, i, MakeCell(2, 10 * (i + 1)));
    }
    // The cue case leaves a loop playing; it is stopped while the window and its port still exist.
    void TearDown() override { m_wnd.Sequencer().StopPlaying(); }

    CLoopBank& Bank() { return m_wnd.Sequencer().Bank(); }
    // A letter key typed where the focus is, with the text the keyboard gives it.
    void Type(char ch, bool bCtrl, bool bShift = false) {
        const Qt::KeyboardModifiers modifiers = (bCtrl ? Qt::ControlModifier : Qt::NoModifier) |
                                                (bShift ? Qt::ShiftModifier : Qt::NoModifier);
        const QChar c = QChar::fromLatin1(ch);
        // Ctrl gives no text, Shift the capital letter. The key code is the capital in each case,
        // because Qt's letter keys have the codes of the capitals.
        const QString text = bCtrl ? QString() : bShift ? QString(c.toUpper()) : QString(c);
        QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), modifiers, text);
        QApplication::sendEvent(&m_wnd.m_wndNotes, &press);
    }
    // One list for each loop in the bank's order. Empty bars leave no trace in it, which is why
    // the tests compare Bars as well.
    std::vector<std::vector<PlacedCell>> BankCells() const {
        std::vector<std::vector<PlacedCell>> cells;
        for (const CLoop* pLoop : m_wnd.Sequencer().Bank().Loops())
            cells.push_back(CellsOf(*pLoop));
        return cells;
    }
};

struct KeyCase {
    const char* name;
    char ch;
    bool bCtrl;
    bool bShift;
    int nUndone; // +1 undoes, -1 redoes, 0 neither
    bool bCues;
};

std::ostream& operator<<(std::ostream& os, const KeyCase& c) {
    return os << c.name;
}

class UndoKeys : public UndoCommands, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(UndoKeys, CtrlZUndoesCtrlShiftZAndCtrlYRedoAndZAloneCues) {
    const KeyCase& c = GetParam();
    // Two bars more on loop 1, the second undone: one step to undo, one to redo.
    Bank().SelectLoop(1);
    // The bars go 1, 2, 3 and back to 2. Choosing another loop afterwards shows whether the key
    // brings loop 1 back as current.
    m_wnd.OnLengthenLoop();
    m_wnd.OnLengthenLoop();
    m_wnd.OnUndo();
    ASSERT_EQ(Bank().CurrentLoop().Bars(), 2);
    Bank().SelectLoop(2);
    Type(c.ch, c.bCtrl, c.bShift);
    // An undo leaves 2 - 1 = 1 bar, a redo 2 + 1 = 3, and the other keys the 2 they found.
    EXPECT_EQ(Bank().Loop(1).Bars(), 2 - c.nUndone);
    EXPECT_EQ(Bank().CurrentIndex(), c.nUndone != 0 ? 1 : 2);
    EXPECT_EQ(m_wnd.Sequencer().PlayingLoop() == &Bank().Loop(0), c.bCues);
}

INSTANTIATE_TEST_SUITE_P(Keys, UndoKeys,
                         ::testing::Values(KeyCase{"CtrlZ", 'z', true, false, 1, false},
                                           KeyCase{"CtrlShiftZ", 'z', true, true, -1, false},
                                           KeyCase{"CtrlY", 'y', true, false, -1, false},
                                           KeyCase{"ZAlone", 'z', false, false, 0, true},
                                           KeyCase{"ShiftZ", 'z', false, true, 0, false},
                                           KeyCase{"YAlone", 'y', false, false, 0, false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct BankCommandCase {
    const char* name;
    std::function<void(CCountingMainWnd&)> command;
};

std::ostream& operator<<(std::ostream& os, const BankCommandCase& c) {
    return os << c.name;
}

class UndoBankCommand : public UndoCommands,
                        public ::testing::WithParamInterface<BankCommandCase> {};

TEST_P(UndoBankCommand, UndoneAndRedoneWithTheChangedLoopShownCurrent) {
    Bank().SelectLoop(1);
    // Gives BarLess a bar to take away. Called on the loop itself, it is not in the history, so
    // the count below is still 1.
    Bank().Loop(1).AddBar();
    const auto before = BankCells();
    const int nBarsBefore = Bank().Loop(1).Bars();
    GetParam().command(m_wnd);
    const auto after = BankCells();
    // A command may leave another loop current; -1 then skips the last checks, which speak of the
    // loop at index 1.
    const int nBarsAfter = Bank().CurrentIndex() == 1 ? Bank().Loop(1).Bars() : -1;
    ASSERT_EQ(m_wnd.History().StepCount(), 1u);

    // Moves away from the changed loop, so undo has to come back to index 1 by itself.
    Bank().SelectLoop(0);
    const int nRepaints = m_wnd.m_nRepaints;
    Type('z', true);
    EXPECT_EQ(BankCells(), before);
    EXPECT_EQ(Bank().Loop(1).Bars(), nBarsBefore);
    EXPECT_EQ(Bank().CurrentIndex(), 1);
    EXPECT_GT(m_wnd.m_nRepaints, nRepaints);
    EXPECT_EQ(m_wnd.CurrentView().Loop().Id(), Bank().Loop(1).Id());

    Bank().SelectLoop(0);
    Type('y', true);
    EXPECT_EQ(BankCells(), after);
    if (nBarsAfter >= 0) {
        EXPECT_EQ(Bank().CurrentIndex(), 1);
        EXPECT_EQ(Bank().Loop(1).Bars(), nBarsAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, UndoBankCommand,
    ::testing::Values(BankCommandCase{"BarMore", [](CCountingMainWnd& w) { w.OnLengthenLoop(); }},
                      BankCommandCase{"BarLess", [](CCountingMainWnd& w) { w.OnShortenLoop(); }},
                      BankCommandCase{"Insert", [](CCountingMainWnd& w) { w.OnInsertLoop(); }},
                      BankCommandCase{"Delete", [](CCountingMainWnd& w) { w.OnDeleteLoop(); }},
                      BankCommandCase{"Paste",
                                      [](CCountingMainWnd& w) {
                                          // Copies loop 2 onto loop 1. Choosing loops and copying
                                          // must add no step, as the whole command has to count as
                                          // one.
                                          w.Sequencer().Bank().SelectLoop(2);
                                          w.OnCopyLoop();
                                          w.Sequencer().Bank().SelectLoop(1);
                                          QTest::keyClick(&w.m_wndNotes, Qt::Key_V,
                                                          Qt::ControlModifier);
                                      }}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(UndoCommands, NewAndOpenClearTheHistoryAndSaveKeepsIt) {
    m_wnd.OnLengthenLoop();
    const std::string path = m_dir.Path("kept.Vortiplex");
    // The answer is queued first, because the dialog opens inside OnSaveSong.
    m_dialogs.ChoosePath(path.c_str());
    m_wnd.OnSaveSong();
    EXPECT_EQ(m_wnd.History().StepCount(), 1u) << "Save keeps the history";

    m_boxes.Answer(EAnswer::No);
    m_wnd.OnNewSong();
    EXPECT_EQ(m_wnd.History().StepCount(), 1u) << "a New answered No changes nothing";
    m_boxes.Answer(EAnswer::Yes);
    m_wnd.OnNewSong();
    EXPECT_EQ(m_wnd.History().StepCount(), 0u);

    // Puts a step into the emptied history, so that Open has something to clear.
    m_wnd.OnLengthenLoop();
    m_wnd.OpenSong(path.c_str());
    ASSERT_EQ(Bank().Count(), 3);
    EXPECT_EQ(m_wnd.History().StepCount(), 0u);
    Type('z', true);
    EXPECT_EQ(Bank().Count(), 3) << "nothing of before the open is undone";
}

} // namespace
