// The window in a session manager's session (ui/SessionHost.h): the session's song, its save
// with no question, the unsaved changes told, and the close box that hides the window.
#include "ui/MainWnd.h"

#include "file/Song.h"
#include "ui/SessionHost.h"

void CMainWnd::JoinSession(CSessionHost& session, const std::string& strSongPath, CSong* pSong) {
    m_pSession = &session;
    m_pSessionSong = pSong;
    m_strSessionSong = strSongPath;
    m_strSongFile = strSongPath;
    // The file dialogs start in the session's folder.
    m_strSongPath = strSongPath;
}

// After the settings: the song's own tempo, program and channel win over theirs. Not as Open
// marks a song saved: an autosave a crash left stays for the question about it.
void CMainWnd::StartInSession() {
    if (m_pSessionSong) {
        ReplaceSong(*m_pSessionSong);
        m_pSessionSong = nullptr;
        m_nSavedRevision = m_sequencer.LastChange();
        InvalidateAll();
    }
    m_pSession->WindowReady();
}

bool CMainWnd::SaveInSession(const std::string& strPath) {
    WriteSettings();
    return WriteSong(strPath);
}

bool CMainWnd::HidesOnClose() const {
    return m_pSession && m_pSession->HidesOnClose();
}

void CMainWnd::HideInSession() {
    m_pSession->ShowGui(false);
}

void CMainWnd::SessionModified(bool bModified) {
    m_pSession->SetModified(bModified);
}
