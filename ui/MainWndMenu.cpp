// The window's commands by name, and the context menu that lists them (the right button on the
// control panel, the Menu key, Shift+F10): every command of the table with its key, then every
// loop of the bank to add as a layer or take out, then the songs opened lately. A command of the
// table runs here whichever way it was given.
#include "ui/MainWnd.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>

namespace {
constexpr const char* kRecentTitle = "Open &recent";
} // namespace

void CMainWnd::RunCommand(ECommand command) {
    switch (command) {
    case ECommand::NewSong:
        return ClickHotSpot(kNewSong);
    case ECommand::OpenSong:
        return ClickHotSpot(kOpenSong);
    case ECommand::SaveSong:
        return ClickHotSpot(kSaveSong);
    case ECommand::MidiSettings:
        return ClickHotSpot(kMidiSettings);
    case ECommand::Help:
        return ClickHotSpot(kHelp);
    case ECommand::Close:
        close();
        return;
    case ECommand::PlayOrStop:
        return OnPlayOrStop();
    case ECommand::Stop:
        return OnStopLoop();
    case ECommand::ToggleLayer:
        return OnToggleLayer(m_sequencer.Bank().CurrentIndex());
    case ECommand::LoopChannel:
        return OnLoopChannelAndProgram();
    case ECommand::Record:
        return OnToggleRecord();
    case ECommand::TempoUp:
        return ClickHotSpot(kTempoUp);
    case ECommand::TempoDown:
        return ClickHotSpot(kTempoDown);
    case ECommand::ProgramUp:
        return ClickHotSpot(kProgramUp);
    case ECommand::ProgramDown:
        return ClickHotSpot(kProgramDown);
    case ECommand::LongerLoop:
        return ClickHotSpot(kLengthenLoop);
    case ECommand::ShorterLoop:
        return ClickHotSpot(kShortenLoop);
    case ECommand::PreviousLoop:
        return ClickHotSpot(kPreviousLoop);
    case ECommand::NextLoop:
        return ClickHotSpot(kNextLoop);
    case ECommand::InsertLoop:
        return ClickHotSpot(kNextLoop, Qt::ControlModifier);
    case ECommand::DeleteLoop:
        return ClickHotSpot(kPreviousLoop, Qt::ControlModifier);
    case ECommand::CopyLoop:
        return OnCopyLoop();
    case ECommand::PasteLoop:
        return OnPasteLoop();
    case ECommand::Undo:
        return OnUndo();
    case ECommand::Redo:
        return OnRedo();
    }
}

// The mouse's right button on the panel, or the keyboard's menu key while the panel or the grid
// has the focus.
void CMainWnd::contextMenuEvent(QContextMenuEvent* pEvent) {
    const QPoint ptGlobal = pEvent->reason() == QContextMenuEvent::Keyboard
                                ? mapToGlobal(m_wndNotes.geometry().topLeft())
                                : pEvent->globalPos();
    ShowContextMenu(ptGlobal);
    pEvent->accept();
}

void CMainWnd::ShowContextMenu(QPoint ptGlobal) {
    QMenu menu(this);
    menu.setAccessibleName(QStringLiteral("Commands"));
    for (const CommandInfo& info : Commands()) {
        if (info.bGroupStart && !menu.isEmpty())
            menu.addSeparator();
        QAction* pAction = menu.addAction(QString::fromLatin1(info.pszName));
        // Shown beside the name; the keys themselves are the window's (MainWndKeyboard.cpp).
        pAction->setShortcut(QKeySequence(QString::fromLatin1(info.pszKeys)));
        pAction->setShortcutVisibleInContextMenu(true);
        pAction->setShortcutContext(Qt::WidgetShortcut);
        const ECommand command = info.command;
        QObject::connect(pAction, &QAction::triggered, this,
                         [this, command] { RunCommand(command); });
        if (command == ECommand::Record) {
            pAction->setCheckable(true);
            pAction->setChecked(m_sequencer.IsRecordArmed());
            AddTakeModeMenu(menu);
        }
    }
    menu.addSeparator();
    AddLayerMenu(menu);
    QMenu* pRecent = menu.addMenu(QString::fromLatin1(kRecentTitle));
    const std::vector<std::string> songs = RecentSongs();
    pRecent->setEnabled(!songs.empty());
    for (const std::string& strPath : songs) {
        QAction* pAction =
            pRecent->addAction(QFileInfo(QString::fromStdString(strPath)).fileName());
        pAction->setToolTip(QString::fromStdString(strPath));
        QObject::connect(pAction, &QAction::triggered, this,
                         [this, strPath] { OnOpenRecentSong(strPath); });
    }
    menu.exec(ptGlobal);
}
