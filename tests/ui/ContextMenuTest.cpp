// The context menu of the main window: every command of the table with its key, the songs opened
// lately, and a command chosen there run as its key runs it.
#include "core/Loop.h"
#include "support/FileDialogScript.h"
#include "support/MessageBoxScript.h"
#include "support/ProfileSandbox.h"
#include "support/RunningProgram.h"
#include "support/SongBytes.h"
#include "support/TempDir.h"
#include "support/VirtualMidi.h"
#include "ui/Commands.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QMenu>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// Opens the main window's context menu with real context menu events and checks its entries, their
// keys and what choosing them does. Open sends the event and passes the menu to a function of the
// test while it is showing; that function looks entries up with Find and may trigger one. The
// effects are then read from the sequencer or the list of recent songs. Each test has a program of
// its own, made in SetUp and ended in TearDown, with the message boxes and file dialogs answered
// by scripts.
class ContextMenu : public ::testing::Test {
protected:
    void SetUp() override {
        m_program.emplace();
        m_pWnd = m_program->Wnd();
        ASSERT_NE(m_pWnd, nullptr);
    }
    void TearDown() override { m_program.reset(); }

    // Opens the menu as the given event does, and hands it, open, to look; look may trigger an
    // action, else the menu is closed unchosen.
    void Open(QContextMenuEvent::Reason reason, const std::function<void(QMenu&)>& look) {
        // An ASSERT inside the lambda leaves only the lambda, so this flag tells Open whether the
        // menu was reached at all.
        bool bLooked = false;
        // Queued before the event is sent, because sendEvent does not return while the menu is
        // open. The timer fires in the menu's own event loop, when the variables captured by
        // reference are still alive.
        QTimer::singleShot(0, [&] {
            auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(pMenu, nullptr) << "no menu open";
            bLooked = true;
            look(*pMenu);
            // Triggering an action from code does not by itself close the menu, and a menu left
            // open would keep sendEvent from returning.
            if (pMenu->isVisible())
                pMenu->close();
        });
        const QPoint at = m_pWnd->m_rcHot[0].center() + QPoint(200, 0);
        QContextMenuEvent event(reason, at, m_pWnd->mapToGlobal(at));
        // The keyboard's event goes to the note window and the mouse's to the main window, so both
        // ways to the same menu are covered. The cast gives the two branches a common type.
        QApplication::sendEvent(reason == QContextMenuEvent::Keyboard
                                    ? static_cast<QWidget*>(&m_pWnd->m_wndNotes)
                                    : m_pWnd,
                                &event);
        EXPECT_TRUE(bLooked);
    }
    // Compares the whole text, the & of the mnemonic included: "&Undo" is found, "Undo" is not.
    // Entries of submenus are not searched, and null means no match.
    static QAction* Find(QMenu& menu, const char* pszName) {
        for (QAction* pAction : menu.actions())
            if (pAction->text() == QString::fromLatin1(pszName))
                return pAction;
        return nullptr;
    }

    CProfileSandbox m_settings;
    CVirtualMidi m_midi{1};
    CMessageBoxScript m_boxes;
    CFileDialogScript m_dialogs;
    CTempDir m_dir;
    std::optional<CRunningProgram> m_program;
    CMainWnd* m_pWnd = nullptr;
};

TEST_F(ContextMenu, ListsEveryCommandWithItsKeyFromTheMouseAndTheKeyboard) {
    for (auto reason : {QContextMenuEvent::Mouse, QContextMenuEvent::Keyboard}) {
        Open(reason, [](QMenu& menu) {
            for (const CommandInfo& info : Commands()) {
                QAction* pAction = Find(menu, info.pszName);
                ASSERT_NE(pAction, nullptr) << info.pszName;
                EXPECT_EQ(pAction->shortcut(), QKeySequence(QString::fromLatin1(info.pszKeys)))
                    << info.pszName;
                // Qt can hide shortcuts in context menus, so a shortcut that is set need not be
                // one the user sees.
                EXPECT_TRUE(pAction->isShortcutVisibleInContextMenu());
            }
        });
    }
}

TEST_F(ContextMenu, ACommandChosenThereRunsAsItsKeyRunsIt) {
    // A fresh loop has one bar: this command makes it two, and Undo, chosen from the keyboard's
    // menu, takes it back to one.
    Open(QContextMenuEvent::Mouse, [](QMenu& menu) { Find(menu, "A bar &more")->trigger(); });
    EXPECT_EQ(m_pWnd->Sequencer().CurrentLoop().Bars(), 2);
    Open(QContextMenuEvent::Keyboard, [](QMenu& menu) { Find(menu, "&Undo")->trigger(); });
    EXPECT_EQ(m_pWnd->Sequencer().CurrentLoop().Bars(), 1);
}

TEST_F(ContextMenu, TheSongsOpenedOrSavedLatelyAreOfferedNewestFirstAndOpenAsOpenDoes) {
    std::vector<std::string> songs;
    for (const char* pszName : {"first.Vortiplex", "second.Vortiplex"}) {
        songs.push_back(m_dir.Path(pszName));
        m_dialogs.ChoosePath(songs.back());
        // Each save puts its song at the front of the list, so second.Vortiplex ends up before
        // first.Vortiplex.
        m_pWnd->OnSaveSong();
    }
    m_pWnd->Sequencer().SetTempo(200); // a change, so Open's questions come
    std::vector<std::string> shown;
    Open(QContextMenuEvent::Mouse, [&](QMenu& menu) {
        QMenu* pRecent = Find(menu, "Open &recent")->menu();
        ASSERT_NE(pRecent, nullptr);
        for (QAction* pAction : pRecent->actions())
            shown.push_back(pAction->text().toStdString());
        m_boxes.Answer(EAnswer::No);  // the change let go
        m_boxes.Answer(EAnswer::Yes); // Open's own question
        // Entry 1 is the older song, first.Vortiplex. Opening it asks both questions at once, so
        // the answers are queued before the trigger.
        pRecent->actions().at(1)->trigger();
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"second.Vortiplex", "first.Vortiplex"}));
    EXPECT_EQ(m_boxes.AskedBoxes().size(), 2u);
    // The song was saved before the tempo went to 200, so the default tempo shows that the file
    // was really read.
    EXPECT_EQ(m_pWnd->Sequencer().Tempo(), CSequencer::kDefaultTempo) << "first.Vortiplex opened";
    EXPECT_EQ(m_pWnd->RecentSongs().front(), songs[0]) << "the song opened is the newest";
}

} // namespace
