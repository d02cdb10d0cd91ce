// The loop bank's commands as the panel and the keys give them: the bank does the work
// (core/LoopBank.h), the edits through the history that records them for undo
// (core/EditHistory.h); the window asks first where a command needs it, shows the current loop's
// view afterwards and repaints.
#include "ui/MainWnd.h"

#include "ui/MessageBox.h"

namespace {
constexpr const char* kNewSongQuestion =
    "This will remove any existing data from memory.\n\nAre you sure you want to continue?";
} // namespace

void CMainWnd::OnStepLoop(int d) {
    m_sequencer.Bank().StepLoop(d);
    ShowCurrentLoop();
}

void CMainWnd::OnInsertLoop() {
    if (m_history.InsertLoop())
        ShowCurrentLoop();
}

void CMainWnd::OnDeleteLoop() {
    if (!m_history.DeleteCurrentLoop())
        return;
    m_loopViews.KeepOnly(m_sequencer.Bank());
    ShowCurrentLoop();
}

void CMainWnd::OnLengthenLoop() {
    m_history.LengthenLoop();
    CurrentView().UpdateScrollBars();
    CurrentView().RepaintAll();
    TellAccessibleValues();
}

void CMainWnd::OnShortenLoop() {
    if (!m_history.ShortenLoop())
        return;
    CurrentView().UpdateScrollBars();
    CurrentView().RepaintAll();
    TellAccessibleValues();
}

void CMainWnd::OnNewSong() {
    NewSong(IsModified());
}

void CMainWnd::NewSong(bool bAskAboutChanges) {
    // With changes unsaved, the question about them stands in for New's own: its Discard is
    // New's Yes.
    if (bAskAboutChanges
            ? !AskToSaveChanges()
            : ShowMessageBox(this, kNewSongQuestion, EBoxKind::Question) != EAnswer::Yes)
        return;
    m_sequencer.Bank().ClearAll();
    m_history.Clear();
    m_loopViews.KeepOnly(m_sequencer.Bank());
    MarkUnchanged();
    // A new song has no file of its own, but in a session, where it is kept.
    m_strSongFile = m_strSessionSong;
    ShowCurrentLoop();
}

void CMainWnd::OnCopyLoop() {
    m_sequencer.Bank().CopyLoop();
}

void CMainWnd::OnPasteLoop() {
    m_history.PasteLoop();
    ShowCurrentLoop();
}
