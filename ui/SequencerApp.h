// The application object: sets up the settings key and the global palette, builds the main
// window and shows it.
//
// User-interface thread only.
#pragma once

#include "platform/windowing/WinApp.h"

class CSequencerApp : public CWinApp {
public:
    CSequencerApp();
    ~CSequencerApp() override;

    // FALSE when the main frame could not be made: the program then ends.
    BOOL InitInstance() override;
};
