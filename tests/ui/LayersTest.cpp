// Layers on the main window, headless: Shift with the loop keys and Shift+Space add and take out
// layers, the context menu's loops do too, Space stops layers that play alone, the current loop's
// channel and program are set in their dialog as one edit, and the loop display, the note window
// and a screen reader tell what plays and what is cued.
#include "core/Loop.h"
#include "support/DialogScript.h"
#include "support/ManualTimers.h"
#include "support/MessageBoxScript.h"
#include "support/ProfileSandbox.h"
#include "support/VirtualMidi.h"
#include "ui/LoopChannelDlg.h"
#include "ui/MainWnd.h"
#include "ui/SequencerApp.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>

namespace {

// The members are built in this order and destroyed in reverse, so the settings sandbox, the
// virtual MIDI port, the timers and the message box script are in place before the window is made
// and outlive it.
class Layers : public ::testing::Test {
protected:
    // Runs once, before the first fixture is built. It can't wait for SetUp, as m_wnd is a widget
    // built with the fixture and Qt needs its application object first.
    static void SetUpTestSuite() { EnsureQtApplication(); }
    CProfileSandbox m_settings;
    CVirtualMidi m_midi{1};
    CManualTimers m_timers;
    CMessageBoxScript m_boxes;
    CMainWnd m_wnd;

    void SetUp() override {
        m_wnd.SelectMidiOut(0);
        m_wnd.show();
        QApplication::setActiveWindow(&m_wnd);
        m_wnd.m_wndNotes.setFocus();
        // Tops the bank up to four loops, so indices 0 to 3 are valid. Loop 0 is then selected
        // whatever the inserts left current.
        while (Bank().Count() < 4)
            Bank().InsertLoop();
        Bank().SelectLoop(0);
    }
    // Runs before the members are destroyed, so playing stops while the window and the timers
    // still exist.
    void TearDown() override { Seq().StopPlaying(); }

    CSequencer& Seq() { return m_wnd.Sequencer(); }
    CLoopBank& Bank() { return Seq().Bank(); }
    // Takes an index from 0, while the texts count from 1: LayerOf(1) is the state of "Loop 2".
    LayerState LayerOf(int i) { return Seq().PlayOf(i).layer; }
    // A key as the window system delivers it to the note grid, which passes keys on.
    void Type(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        // sendEvent delivers at once, so the events may live on the stack and their effect can be
        // checked when Type returns.
        QApplication::sendEvent(&m_wnd.m_wndNotes, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(&m_wnd.m_wndNotes, &release);
    }
    // The key code is the capital's in both cases and bCapital sets the text alone, so Shift and
    // Caps Lock can be told apart: Shift with a small letter is Shift while Caps Lock is on.
    void TypeLetter(char ch, Qt::KeyboardModifiers modifiers, bool bCapital) {
        const QChar c = QChar::fromLatin1(ch);
        Type(static_cast<Qt::Key>(c.toUpper().unicode()), modifiers,
             QString(bCapital ? c.toUpper() : c));
    }
    // The engine's step, and what it told shown.
    void Step(int n = 1) {
        // The clock goes first, then the window takes in what the engine reported. Checks on the
        // window need the second half, checks on the sequencer the first.
        m_timers.Clock().Ticks(n);
        m_wnd.DrainEngineEvents();
    }
};

TEST_F(Layers, ShiftWithTheLoopKeysAddsAndTakesOutLayersAndShiftSpaceTheCurrentLoop) {
    // The keys reach loops by index: x is 1, c is 2 and m would be 6, which a bank of four doesn't
    // have.
    Seq().PlayCurrentLoop();
    TypeLetter('x', Qt::ShiftModifier, true);
    EXPECT_EQ(LayerOf(1), LayerState::Joining) << "at the next bar line";
    Step();
    EXPECT_EQ(LayerOf(1), LayerState::Playing);
    TypeLetter('x', Qt::ShiftModifier, true);
    EXPECT_EQ(LayerOf(1), LayerState::Leaving);
    // No Step since the last press, so the layer is still sounding and its leaving is merely cued;
    // the same key cancels the cue.
    TypeLetter('x', Qt::ShiftModifier, false); // Shift with Caps Lock
    EXPECT_EQ(LayerOf(1), LayerState::Playing) << "taken back";

    // A capital without the Shift modifier must not count as Shift: neither a layer nor a cued
    // loop may come of it.
    TypeLetter('c', {}, true); // Caps Lock alone
    EXPECT_EQ(LayerOf(2), LayerState::None);
    EXPECT_EQ(Seq().Player().CuedLoop(), nullptr);
    TypeLetter('m', Qt::ShiftModifier, true); // no loop 6
    EXPECT_EQ(Seq().PlayingLoop(), &Bank().Loop(0));

    Bank().SelectLoop(3);
    Type(Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(LayerOf(3), LayerState::Joining);
    Bank().SelectLoop(0);
    Type(Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(LayerOf(0), LayerState::None) << "the main loop is no layer of its own";
    EXPECT_TRUE(Seq().PlayOf(0).bMain);
}

TEST_F(Layers, SpaceStopsLayersThatPlayAloneAndEscStopsEverything) {
    // With no main loop there is no bar line to wait for. PlayingLoop stays null because it tells
    // of the main loop alone, hence the question to AnythingPlays.
    m_wnd.OnToggleLayer(2);
    EXPECT_EQ(Seq().PlayingLoop(), nullptr);
    ASSERT_TRUE(Seq().AnythingPlays()) << "a layer alone starts at once";
    Type(Qt::Key_Space, {});
    EXPECT_FALSE(Seq().AnythingPlays());

    // Now a main loop and a layer that has already joined, so Esc has both kinds to stop.
    Seq().PlayCurrentLoop();
    m_wnd.OnToggleLayer(1);
    Step();
    Type(Qt::Key_Escape, {});
    EXPECT_FALSE(Seq().AnythingPlays());
    EXPECT_EQ(LayerOf(1), LayerState::None);
}

TEST_F(Layers, TheLoopsChannelAndProgramAreSetInTheirDialogAsOneEdit) {
    // Values of the song's own, so that the dialog's texts below prove where it reads them.
    Seq().SetOutChannel(3);
    Seq().SetProgram(9);
    Bank().SelectLoop(2);
    // Taken after the song's settings and the selection, so a later revision can come from the
    // dialog alone.
    const Revision nBefore = Seq().LastChange();
    std::string strSongs;
    CDialogScript script;
    // Queued before the key is typed, because the dialog opens and is answered while Type is still
    // running.
    script.Then([&](QDialog& dlg) {
        auto* pChannel = CDialogScript::Child<QSpinBox>(dlg, CLoopChannelDlg::IDC_CHANNEL);
        auto* pProgram = CDialogScript::Child<QSpinBox>(dlg, CLoopChannelDlg::IDC_PROGRAM);
        // Read before the new values are set, while the boxes still stand for the song's settings.
        strSongs = pChannel->text().toStdString() + " / " + pProgram->text().toStdString();
        pChannel->setValue(10);
        pProgram->setValue(33);
        // Button "1" takes the values over; "2", further down, cancels.
        CDialogScript::Click(dlg, "1");
    });
    Type(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(strSongs, "The song's (3) / The song's (9)");
    EXPECT_EQ(Bank().Loop(2).Channel(), 10);
    EXPECT_EQ(Bank().Loop(2).Program(), 33);
    EXPECT_GT(Seq().LastChange(), nBefore) << "a change of the song";
    EXPECT_NE(m_wnd.LoopDescription().find("channel 10, program 33"), std::string::npos)
        << m_wnd.LoopDescription();

    // Cancel changes nothing.
    script.Then([](QDialog& dlg) {
        CDialogScript::Child<QSpinBox>(dlg, CLoopChannelDlg::IDC_CHANNEL)->setValue(0);
        CDialogScript::Click(dlg, "2");
    });
    m_wnd.RunCommand(ECommand::LoopChannel);
    EXPECT_EQ(Bank().Loop(2).Channel(), 10);

    // Moves away from loop 2, so that the undo has to bring it back. One undo restores both
    // channel and program, and it reaches them directly, so the cancelled dialog left no undo step
    // of its own.
    Bank().SelectLoop(0);
    m_wnd.OnUndo();
    EXPECT_EQ(Bank().CurrentIndex(), 2) << "the undo shows the loop it changed";
    EXPECT_EQ(Bank().Loop(2).Channel(), CLoop::kSongChannel);
    EXPECT_EQ(Bank().Loop(2).Program(), CLoop::kSongProgram);
    EXPECT_EQ(script.ShownDialogs().size(), 2u);
}

// The loop display's words, as a screen reader reads them, and the current loop's.
TEST_F(Layers, WhatPlaysAndWhatIsCuedIsToldInWords) {
    EXPECT_EQ(m_wnd.PlayingDescription(), "Nothing playing");
    Seq().PlayCurrentLoop();
    m_wnd.OnToggleLayer(1);
    m_wnd.OnToggleLayer(2);
    // Turns the first two cues into playing layers. What follows is not stepped, so it stays cued:
    // index 2 leaves, index 3 joins and index 1, already a layer, is to take over. A leaving layer
    // is still listed as playing.
    Step();
    m_wnd.OnToggleLayer(2);
    m_wnd.OnToggleLayer(3);
    Seq().CueLoop(1);
    EXPECT_EQ(m_wnd.PlayingDescription(),
              "Loop 1 playing; loops 2 and 3 playing as layers; loop 2 cued to take over; loop 4 "
              "cued to join as a layer; loop 3 cued to leave");
    Bank().SelectLoop(2);
    EXPECT_EQ(m_wnd.LoopDescription(), "Loop 3 of 4, 1 bar, playing as a layer, cued to leave");
    Bank().SelectLoop(3);
    EXPECT_EQ(m_wnd.LoopDescription(), "Loop 4 of 4, 1 bar, cued to join as a layer");
}

// The note window follows the current loop's steps while it plays as a layer, not the main
// loop's.
TEST_F(Layers, TheNoteWindowFollowsTheCurrentLoopAsALayer) {
    Bank().Loop(0).AddBar(); // the main loop's steps are not the layer's after a bar
    Seq().PlayCurrentLoop();
    Bank().SelectLoop(1);
    m_wnd.OnToggleLayer(1);
    Step(40);
    // 40 steps are one pass through the layer's 32 and 8 more, so the cursor is at 8; the two-bar
    // main loop is at 40.
    EXPECT_EQ(m_wnd.CurrentView().m_nCursorStep, 40 % kStepsPerBar);
    Bank().SelectLoop(0);
    m_wnd.DrainEngineEvents();
    Step();
    // One step on from 40, and a position a 32-step loop could not have.
    EXPECT_EQ(m_wnd.CurrentView().m_nCursorStep, 41) << "the main loop's own";
}

TEST_F(Layers, TheContextMenuOffersEveryLoopOfTheBankAsALayer) {
    Seq().PlayCurrentLoop();
    m_wnd.OnToggleLayer(2);
    std::vector<std::string> names;
    std::vector<bool> checked;
    // Set up before the event is sent: sendEvent doesn't return while the menu is open, and the
    // timer fires in the menu's own event loop.
    QTimer::singleShot(0, [&] {
        auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(pMenu, nullptr);
        QMenu* pLayers = nullptr;
        for (QAction* pAction : pMenu->actions())
            if (pAction->menu() && pAction->text() == QStringLiteral("Layers from the &bank"))
                pLayers = pAction->menu();
        ASSERT_NE(pLayers, nullptr);
        for (QAction* pAction : pLayers->actions()) {
            // A disabled entry gets " -", so one list checks both the words and what can be
            // chosen.
            names.push_back(pAction->text().toStdString() + (pAction->isEnabled() ? "" : " -"));
            checked.push_back(pAction->isChecked());
        }
        // Chosen after the names and ticks are collected, so the lists show the menu as it opened.
        // Entry 3 is loop 4.
        pLayers->actions()[3]->trigger();
        pMenu->close();
    });
    // The event needs the same point twice, in the window's coordinates and in the screen's.
    const QPoint at = m_wnd.m_rcHot[0].center() + QPoint(200, 0);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, m_wnd.mapToGlobal(at));
    QApplication::sendEvent(&m_wnd, &event);
    EXPECT_EQ(names, (std::vector<std::string>{"Loop 1 (the main loop) -", "Loop 2",
                                               "Loop 3 (cued to join)", "Loop 4"}));
    // Loop 3 is ticked although it is still waiting to join, as no step has run. The main loop is
    // disabled and has no tick.
    EXPECT_EQ(checked, (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(LayerOf(3), LayerState::Joining) << "chosen there";
}

} // namespace
