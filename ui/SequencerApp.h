// The application: joins the session a session manager names, builds the main window and shows
// it with the welcome dialog over it, offers to recover the work a crash left, opens the song
// asked for at start, and hears the signals that ask the program to end. It owns the main window,
// which it deletes at the end, after Qt's event loop, and the session, which outlives it.
//
// User-interface thread only.
#pragma once

#include "ui/EndSignals.h"
#include "ui/SessionHost.h"

#include <memory>
#include <string>
#include <utility>

class CMainWnd;
class QApplication;

// Call before the QApplication is constructed: a high-density screen then gets a whole scale
// factor, so the skins stay sharp.
void PrepareQtApplication();
// The running QApplication; makes one (prepared as above) when there is none, for tests and
// tools that have no application object of their own.
QApplication* EnsureQtApplication();

class CSequencerApp {
public:
    CSequencerApp();
    ~CSequencerApp();
    CSequencerApp(const CSequencerApp&) = delete;
    CSequencerApp& operator=(const CSequencerApp&) = delete;

    // False when the main window could not be shown: the program then ends.
    bool InitInstance();
    // The session the server at pszNsmUrl (NSM_URL's value) opens, before InitInstance and
    // before any MIDI device is opened; nothing for null or empty, or when no session opens.
    void JoinSession(const char* pszNsmUrl, const std::string& strExecutable);
    CSessionHost* Session() const { return m_pSession.get(); }
    // A song file for InitInstance to open once the main window is there; empty for none.
    void SetStartSong(std::string strPath) { m_strStartSong = std::move(strPath); }
    // Null before InitInstance and after a failed one.
    CMainWnd* MainWnd() const { return m_pMainWnd.get(); }

private:
    std::string m_strStartSong;
    // Before the window: the window's end still writes the settings into the session's folder.
    std::unique_ptr<CSessionHost> m_pSession;
    std::unique_ptr<CMainWnd> m_pMainWnd;
    // SIGTERM, SIGINT and SIGHUP end the program as the close box does, with no question.
    std::unique_ptr<CEndSignals> m_pEndSignals;
};
