// What a screen reader is given of the main window, read through the toolkit's accessibility
// interfaces as the reader's bridge reads them: each hot-spot a named button with its states and
// a press action, the tempo, program and loop as named values, the note grid as a named graphic.
#include "core/Loop.h"
#include "support/EngineCatchUp.h"
#include "support/MessageBoxScript.h"
#include "support/ProfileSandbox.h"
#include "support/RunningProgram.h"
#include "support/VirtualMidi.h"
#include "ui/HotSpotAccessible.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Each test gets its own fixture and a freshly started program, and reads it through m_pWindow,
// the accessible interface of the main window. Tests look a control up by name with Child, act on
// it with Press or a mouse event, then read state or text again. A fatal failure in SetUp skips
// the test body, so the bodies use both pointers unchecked.
class Accessibility : public ::testing::Test {
protected:
    void SetUp() override {
        m_program.emplace();
        m_pWnd = m_program->Wnd();
        ASSERT_NE(m_pWnd, nullptr);
        m_pWindow = QAccessible::queryAccessibleInterface(m_pWnd);
        ASSERT_NE(m_pWindow, nullptr);
    }
    // Ends the program while the sandbox, the MIDI devices and the message box script still exist.
    // Both window pointers are stale from here on.
    void TearDown() override { m_program.reset(); }

    // The window's child of that name.
    QAccessibleInterface* Child(const std::string& name) const {
        // A linear search in child order: the first match wins, and null means no child has the
        // name. The text must match exactly, case included.
        for (int i = 0; i < m_pWindow->childCount(); ++i) {
            QAccessibleInterface* pChild = m_pWindow->child(i);
            if (pChild && pChild->text(QAccessible::Name).toStdString() == name)
                return pChild;
        }
        return nullptr;
    }
    // The interface must not be null, since it is dereferenced at once.
    static std::string Text(QAccessibleInterface* p, QAccessible::Text t) {
        return p->text(t).toStdString();
    }
    // A press as the reader asks for it; it is carried out once the request is answered.
    static void Press(QAccessibleInterface* pButton) {
        pButton->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Runs the queued events, so that the press has taken effect by the time the caller reads
        // a state.
        QCoreApplication::processEvents();
    }

    // Declaration order matters: these three are built before the program starts and destroyed
    // after it.
    CProfileSandbox m_settings;
    CVirtualMidi m_midi{1};
    CMessageBoxScript m_boxes;
    std::optional<CRunningProgram> m_program;
    CMainWnd* m_pWnd = nullptr;
    QAccessibleInterface* m_pWindow = nullptr;
};

TEST_F(Accessibility, TheWindowIsNamedAndHoldsEveryHotSpotAsAButtonWhereItIs) {
    EXPECT_EQ(m_pWindow->role(), QAccessible::Window);
    EXPECT_EQ(Text(m_pWindow, QAccessible::Name), "Vortiplex 1.0");
    // The index ties together the name, the button and the rectangle in m_rcHot.
    for (int i = 0; i < kHotSpotCount; ++i) {
        QAccessibleInterface* pButton = Child(CHotSpotAccessible::NameOf(i));
        ASSERT_NE(pButton, nullptr) << CHotSpotAccessible::NameOf(i);
        EXPECT_EQ(pButton->role(), QAccessible::PushButton);
        EXPECT_EQ(pButton->parent(), m_pWindow);
        EXPECT_EQ(m_pWindow->indexOfChild(pButton) >= 0, true);
        // Accessible rectangles are in screen coordinates and m_rcHot is in the window's, so the
        // corner is mapped and the size kept. With the window at (100, 50), a button at (110, 70)
        // maps to (10, 20).
        const QRect rc = pButton->rect();
        EXPECT_EQ(QRect(m_pWnd->mapFromGlobal(rc.topLeft()), rc.size()), m_pWnd->m_rcHot[i]);
        // childAt takes screen coordinates, so the unmapped rectangle is used here.
        EXPECT_EQ(m_pWindow->childAt(rc.center().x(), rc.center().y()), pButton);
        ASSERT_NE(pButton->actionInterface(), nullptr);
        EXPECT_TRUE(pButton->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
    }
    EXPECT_EQ(Text(Child("Play"), QAccessible::Accelerator), "Space");
    EXPECT_EQ(Text(Child("Velocity 10"), QAccessible::Accelerator), "0");
    for (const char* pszScroll : {"Notes shown", "Steps shown"})
        EXPECT_NE(Child(pszScroll), nullptr) << pszScroll;
}

TEST_F(Accessibility, PressedCheckedAndDisabledAreToldAsTheyChange) {
    // Kept across the presses below, so the later check shows that the same interface reports the
    // new state.
    QAccessibleInterface* pBarLess = Child("A bar less");
    EXPECT_TRUE(pBarLess->state().disabled) << "a one-bar loop has no bar to lose";
    EXPECT_TRUE(Child("Velocity 6")->state().checked);
    EXPECT_FALSE(Child("Velocity 1")->state().checked);
    // Press and release are sent separately because the pressed state only shows between them.
    QTest::mousePress(m_pWnd, Qt::LeftButton, {}, m_pWnd->m_rcHot[kPlay].center());
    EXPECT_TRUE(Child("Play")->state().pressed);
    QTest::mouseRelease(m_pWnd, Qt::LeftButton, {}, m_pWnd->m_rcHot[kPlay].center());
    EXPECT_FALSE(Child("Play")->state().pressed);
    // The loop now has two bars, so one can be taken away.
    Press(Child("A bar more"));
    EXPECT_FALSE(pBarLess->state().disabled);
    Press(Child("Velocity 1"));
    EXPECT_TRUE(Child("Velocity 1")->state().checked);
    EXPECT_FALSE(Child("Velocity 6")->state().checked);
    m_pWnd->Sequencer().SetFollowClock(true);
    EXPECT_TRUE(Child("Tempo up")->state().disabled) << "the tempo is another's";
}

TEST_F(Accessibility, PlayPressedThroughItsActionPlaysAndTheTempoReadsItsNewValue) {
    QAccessibleInterface* pTempo = Child("Tempo");
    ASSERT_NE(pTempo, nullptr);
    EXPECT_EQ(Text(pTempo, QAccessible::Description), "120 beats a minute");
    ASSERT_NE(pTempo->valueInterface(), nullptr);
    EXPECT_EQ(pTempo->valueInterface()->currentValue().toInt(), 120);
    EXPECT_EQ(pTempo->valueInterface()->minimumValue().toInt(), kMinTempo);
    EXPECT_EQ(pTempo->valueInterface()->maximumValue().toInt(), kMaxTempo);
    EXPECT_EQ(Text(Child("Program"), QAccessible::Description), "program 0");
    EXPECT_EQ(Text(Child("Current loop"), QAccessible::Description), "Loop 1 of 1, 1 bar");

    Press(Child("Play"));
    ASSERT_TRUE(WaitForEngine(m_pWnd->Sequencer().Player()));
    // Compares addresses: the loop playing must be the current one itself, not an equal copy.
    EXPECT_EQ(m_pWnd->Sequencer().PlayingLoop(), &m_pWnd->Sequencer().CurrentLoop());
    EXPECT_EQ(Text(Child("Current loop"), QAccessible::Description),
              "Loop 1 of 1, 1 bar, playing");
    Press(Child("Tempo up"));
    // One press takes 120 to 121. The text is read before waiting for the engine, the player's own
    // tempo only after it.
    EXPECT_EQ(Text(pTempo, QAccessible::Description), "121 beats a minute");
    EXPECT_EQ(pTempo->valueInterface()->currentValue().toInt(), 121);
    ASSERT_TRUE(WaitForEngine(m_pWnd->Sequencer().Player()));
    EXPECT_EQ(m_pWnd->Sequencer().Player().Tempo(), 121) << "applied as a click applies it";
    Press(Child("Stop"));
    EXPECT_EQ(m_pWnd->Sequencer().PlayingLoop(), nullptr);
}

TEST_F(Accessibility, TheNoteGridIsANamedGraphicThatTellsTheLoopAndThePartShown) {
    QAccessibleInterface* pGrid = QAccessible::queryAccessibleInterface(&m_pWnd->m_wndNotes);
    ASSERT_NE(pGrid, nullptr);
    EXPECT_EQ(pGrid->role(), QAccessible::Graphic);
    EXPECT_EQ(Text(pGrid, QAccessible::Name), "Notes");
    // Both ends are included: 64 down to 49 is 16 notes.
    EXPECT_EQ(Text(pGrid, QAccessible::Description),
              "Loop 1 of 1, 1 bar; notes 64 to 49, bar 1 beat 1 to bar 1 beat 4 shown");
    m_pWnd->Sequencer().PlayCurrentLoop();
    ASSERT_TRUE(WaitForEngine(m_pWnd->Sequencer().Player()));
    // The position is handed over directly, so the test need not wait for playback to reach beat
    // 2.
    m_pWnd->m_wndNotes.OnLoopPosition(13);
    EXPECT_EQ(Text(pGrid, QAccessible::Description),
              "Loop 1 of 1, 1 bar, playing; notes 64 to 49, bar 1 beat 1 to bar 1 beat 4 shown; "
              "playing at bar 1 beat 2");
    m_pWnd->Sequencer().StopPlaying();
}

} // namespace
