// The application object: sets up the settings key and the global palette, builds the main
// window and shows it, offers to recover the work a crash left, and hears the signals that ask
// the program to end.
//
// User-interface thread only.
#pragma once

#include "platform/system/CString.h"
#include "platform/windowing/EndSignals.h"
#include "platform/windowing/WinApp.h"

#include <memory>

#include <utility>

class CSequencerApp : public CWinApp {
public:
    CSequencerApp();
    ~CSequencerApp() override;

    // FALSE when the main frame could not be made: the program then ends.
    BOOL InitInstance() override;
    // A song file for InitInstance to open once the main window is there; empty for none.
    void SetStartSong(CString strPath) { m_strStartSong = std::move(strPath); }

private:
    CString m_strStartSong;
    // SIGTERM, SIGINT and SIGHUP end the program as the close box does, with no question.
    std::unique_ptr<CEndSignals> m_pEndSignals;
};
