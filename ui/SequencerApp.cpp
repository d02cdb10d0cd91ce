#include "ui/SequencerApp.h"

#include "platform/windowing/FrameWnd.h"
#include "skin/GlobalPalette.h"
#include "ui/MainWnd.h"

namespace {
constexpr const char* kRegistryKey = "Tolvenmarck";
} // namespace

CSequencerApp::CSequencerApp() = default;

CSequencerApp::~CSequencerApp() {
    // The event loops ended with the window still there (a signal during a modal dialog): it
    // ends now, as the close box would end it.
    delete AfxGetMainWnd();
    delete g_pGlobalPalette;
    g_pGlobalPalette = nullptr;
}

BOOL CSequencerApp::InitInstance() {
    SetRegistryKey(kRegistryKey);
    g_pGlobalPalette = new CGlobalPalette;
    Enable3dControls();
    auto* pMainWnd = new CMainWnd;
    AfxSetMainWnd(pMainWnd);
    if (!pMainWnd->CreateMainFrame()) {
        // Without its window the program has nothing to show: end cleanly.
        AfxSetMainWnd(nullptr);
        delete pMainWnd;
        return FALSE;
    }
    // From now on it deletes itself once its window is gone, which also ends the event loop.
    pMainWnd->m_bAutoDelete = true;
    m_pEndSignals = std::make_unique<CEndSignals>([] {
        if (auto* pWnd = dynamic_cast<CMainWnd*>(AfxGetMainWnd()))
            pWnd->EndOnSignal();
    });
    // The work a crash left comes first; a song asked for then replaces it only as Open would.
    pMainWnd->OfferRecovery();
    if (!m_strStartSong.IsEmpty() && pMainWnd->AskToSaveChanges())
        pMainWnd->OpenSong(m_strStartSong);
    return TRUE;
}
