// Recording as the window offers it: the context menu arms and disarms it and chooses the take
// mode; the mark beside the play button shows at a glance what recording does and a screen reader
// reads it by name; a take played on the instrument shows in the note window and Ctrl+Z takes it
// back whole; the choices of recording are kept in the settings file.
#include "core/Loop.h"
#include "support/ManualTimers.h"
#include "support/MessageBoxScript.h"
#include "support/ProfileSandbox.h"
#include "support/RunningProgram.h"
#include "support/VirtualMidi.h"
#include "ui/Settings.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QSettings>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

constexpr int kInChannel = 3;
constexpr int kTempo = 480; // 15.625 ms a step

class Recording : public ::testing::Test {
protected:
    void SetUp() override {
        m_program.emplace();
        m_pWnd = m_program->Wnd();
        ASSERT_NE(m_pWnd, nullptr);
        Seq().SetInChannel(kInChannel);
        Seq().SetTempo(kTempo);
    }
    void TearDown() override { m_program.reset(); }

    CSequencer& Seq() { return m_pWnd->Sequencer(); }
    // The engine's events shown, as the window's pump shows them.
    void Show() {
        QCoreApplication::processEvents();
        m_pWnd->DrainEngineEvents();
    }
    // Opens the context menu and hands it, open, to look.
    void OpenMenu(const std::function<void(QMenu&)>& look) {
        QTimer::singleShot(0, [&] {
            auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(pMenu, nullptr);
            look(*pMenu);
            if (pMenu->isVisible())
                pMenu->close();
        });
        const QPoint at = m_pWnd->m_rcHot[0].center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, m_pWnd->mapToGlobal(at));
        QApplication::sendEvent(m_pWnd, &event);
    }
    static QAction* Find(QMenu& menu, const char* pszName) {
        for (QAction* pAction : menu.actions())
            if (pAction->text() == QString::fromLatin1(pszName))
                return pAction;
        return nullptr;
    }
    // The mark's pixels: its middle, and a point on its ring.
    QRgb Middle() {
        const QRect rc = CMainWnd::RecordMarkRect();
        return m_pWnd->grab().toImage().pixel(rc.center());
    }
    QRgb Ring() {
        const QRect rc = CMainWnd::RecordMarkRect();
        return m_pWnd->grab().toImage().pixel(rc.left() + 1, rc.center().y());
    }
    QRgb StopButtonRed() {
        const QRect rc = m_pWnd->m_rcHot[kStop];
        return m_pWnd->grab().toImage().pixel(rc.center());
    }
    std::string MarkName() {
        QAccessibleInterface* pWindow = QAccessible::queryAccessibleInterface(m_pWnd);
        const QRect rcMark = CMainWnd::RecordMarkRect();
        for (int i = 0; i < pWindow->childCount(); ++i) {
            QAccessibleInterface* pChild = pWindow->child(i);
            if (pChild &&
                pChild->rect() == QRect(m_pWnd->mapToGlobal(rcMark.topLeft()), rcMark.size()))
                return pChild->text(QAccessible::Name).toStdString();
        }
        return {};
    }

    CProfileSandbox m_settings;
    CVirtualMidi m_midi{1, 1};
    CManualTimers m_timers;
    CMessageBoxScript m_boxes;
    std::optional<CRunningProgram> m_program;
    CMainWnd* m_pWnd = nullptr;
};

TEST_F(Recording, TheMenuArmsAndChoosesTheModeAndTheMarkSaysSoToTheEyeAndTheReader) {
    const QRgb grille = Middle();
    EXPECT_EQ(MarkName(), "Not recording");
    OpenMenu([](QMenu& menu) {
        QAction* pRecord = Find(menu, "Record &from the input");
        ASSERT_NE(pRecord, nullptr);
        EXPECT_TRUE(pRecord->isCheckable());
        EXPECT_FALSE(pRecord->isChecked());
        pRecord->trigger();
    });
    Show();
    EXPECT_EQ(Seq().RecordingState(), RecordState::Armed);
    EXPECT_EQ(MarkName(), "Recording armed");
    EXPECT_EQ(Ring(), StopButtonRed()) << "a ring in the skin's own red";
    EXPECT_EQ(Middle(), grille) << "the grille shows inside the ring";

    OpenMenu([](QMenu& menu) {
        EXPECT_TRUE(Find(menu, "Record &from the input")->isChecked());
        QMenu* pModes = Find(menu, "Ta&ke mode")->menu();
        ASSERT_NE(pModes, nullptr);
        ASSERT_EQ(pModes->actions().size(), 3);
        EXPECT_TRUE(pModes->actions().at(0)->isChecked()) << "Merge, the default";
        pModes->actions().at(1)->trigger();
    });
    EXPECT_EQ(Seq().Recording().mode, TakeMode::Replace);

    // Played, armed: a bar of count-in, a dot in the ring, then it records.
    Seq().PlayCurrentLoop();
    Show();
    EXPECT_EQ(MarkName(), "Counting in to record");
    EXPECT_EQ(Middle(), StopButtonRed());
    EXPECT_EQ(Ring(), StopButtonRed());
    CManualTimers::Ticks(Seq().Player(), kStepsPerBar + 1);
    Show();
    EXPECT_EQ(Seq().RecordingState(), RecordState::Recording);
    EXPECT_EQ(MarkName(), "Recording");
    EXPECT_EQ(Middle(), StopButtonRed()) << "a disc while it records";
    m_pWnd->RunCommand(ECommand::Record);
    Show();
    EXPECT_EQ(MarkName(), "Not recording");
    EXPECT_EQ(Middle(), grille);
}

TEST_F(Recording, ATakePlayedOnTheInstrumentIsOneStepThatCtrlZTakesBack) {
    ASSERT_TRUE(Seq().SelectMidiIn(0));
    RecordSettings settings;
    settings.nCountInBars = 0;
    Seq().SetRecording(settings);
    Seq().SetRecordArmed(true);
    Seq().PlayCurrentLoop();
    // Two notes, on the steps their deadlines fall on: the clock stands still between ticks.
    for (int nRow : {60, 64}) {
        CManualTimers::Ticks(Seq().Player(), 2);
        ASSERT_TRUE(m_midi->Inject(0, MidiMessage::NoteOn(kInChannel, nRow, 90)));
        CManualTimers::Ticks(Seq().Player(), 2);
        ASSERT_TRUE(m_midi->Inject(0, MidiMessage::NoteOff(kInChannel, nRow)));
    }
    m_pWnd->RunCommand(ECommand::Record);
    Show();
    const CLoop& loop = Seq().CurrentLoop();
    EXPECT_EQ(loop.CellAt(1, 60), MakeCell(2, 90));
    EXPECT_EQ(loop.CellAt(5, 64), MakeCell(2, 90));
    EXPECT_TRUE(m_pWnd->IsModified());
    m_pWnd->RunCommand(ECommand::Undo);
    EXPECT_EQ(loop.CellAt(1, 60), CELL{0});
    EXPECT_EQ(loop.CellAt(5, 64), CELL{0}) << "the whole take, in one step";
    m_pWnd->RunCommand(ECommand::Redo);
    EXPECT_EQ(loop.CellAt(5, 64), MakeCell(2, 90));
}

TEST_F(Recording, TheChoicesAreKeptInTheSettingsAndABadOneReadsAsItsDefault) {
    RecordSettings settings;
    settings.mode = TakeMode::OnePass;
    settings.nCountInBars = 2;
    settings.metronome = MetronomeMode::Always;
    settings.nMetronomeChannel = 9;
    settings.nClickNote = 42;
    settings.nAccentNote = 81;
    settings.nControlCC = 64;
    Seq().SetRecording(settings);
    m_program.reset();
    {
        QSettings file(QString::fromStdString(CSettings().FileName()), QSettings::IniFormat);
        EXPECT_EQ(file.value(QStringLiteral("Record/Mode")).toInt(), 2);
        EXPECT_EQ(file.value(QStringLiteral("Record/ControlCC")).toInt(), 64);
        EXPECT_EQ(file.value(QStringLiteral("Record/ControlNote")).toInt(), -1);
        // Edited by hand: a word where a number belongs.
        file.setValue(QStringLiteral("Record/CountIn"), QStringLiteral("two"));
    }
    m_program.emplace();
    m_pWnd = m_program->Wnd();
    ASSERT_NE(m_pWnd, nullptr);
    RecordSettings expected = settings;
    expected.nCountInBars = RecordSettings{}.nCountInBars;
    EXPECT_EQ(Seq().Recording(), expected);
}

} // namespace
