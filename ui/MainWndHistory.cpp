// Undo and redo from the keys, and the panel's presses recorded: the history does the work
// (core/EditHistory.h); the window shows the loop an undo or redo changed, with the numbers of
// the panel.
#include "ui/MainWnd.h"

namespace {

bool IsTempoButton(int i) {
    return i == kTempoDown || i == kTempoUp;
}

} // namespace

void CMainWnd::OnUndo() {
    if (m_history.Undo())
        ShowUndoneEdit();
}

void CMainWnd::OnRedo() {
    if (m_history.Redo())
        ShowUndoneEdit();
}

void CMainWnd::ShowUndoneEdit() {
    // A loop inserted may have gone, and a deleted one come back as a new loop.
    m_loopViews.KeepOnly(m_sequencer.Bank());
    ShowCurrentLoop();
}

void CMainWnd::RememberPressedValue(int i) {
    m_nPressedValue = IsTempoButton(i) ? m_sequencer.Tempo() : m_sequencer.Program();
}

void CMainWnd::RecordPress(int i) {
    if (IsTempoButton(i))
        m_history.RecordTempo(m_nPressedValue, m_sequencer.Tempo());
    else
        m_history.RecordProgram(m_nPressedValue, m_sequencer.Program());
}
