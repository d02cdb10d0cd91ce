// The loop bank's commands as the panel and the keys give them: the bank does the work
// (core/LoopBank.h), the edits through the history that records them for undo
// (core/EditHistory.h); the window asks first where a command needs it, shows the current loop's
// view afterwards and repaints.
#include "ui/MainWnd.h"

#include "platform/windowing/KeyState.h"
#include "platform/windowing/MessageBox.h"

namespace {
constexpr const char* kNewSongQuestion =
    "This will remove any existing data from memory.\n\nAre you sure you want to continue?";
} // namespace

void CMainWnd::OnStepLoop(int d) {
    CLoopBank& bank = m_sequencer.Bank();
    if (!IsControlHeld()) {
        bank.StepLoop(d);
    } else if (d > 0) {
        if (!m_history.InsertLoop())
            return;
    } else {
        if (!m_history.DeleteCurrentLoop())
            return;
        m_loopViews.KeepOnly(bank);
    }
    ShowCurrentLoop();
}

void CMainWnd::OnLengthenLoop() {
    m_history.LengthenLoop();
    CurrentView().UpdateScrollBars();
    m_noteEditorHost.InvalidateNotes();
}

void CMainWnd::OnShortenLoop() {
    if (!m_history.ShortenLoop())
        return;
    CurrentView().UpdateScrollBars();
    m_noteEditorHost.InvalidateNotes();
}

void CMainWnd::OnNewSong() {
    if (AfxMessageBox(kNewSongQuestion, MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    m_sequencer.Bank().ClearAll();
    m_history.Clear();
    m_loopViews.KeepOnly(m_sequencer.Bank());
    ShowCurrentLoop();
}

void CMainWnd::OnCopyLoop() {
    m_sequencer.Bank().CopyLoop();
}

void CMainWnd::OnPasteLoop() {
    m_history.PasteLoop();
    ShowCurrentLoop();
}
