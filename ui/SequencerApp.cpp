#include "ui/SequencerApp.h"

#include "platform/windowing/FrameWnd.h"
#include "skin/GlobalPalette.h"
#include "ui/MainWnd.h"

namespace {
constexpr const char* kRegistryKey = "Tolvenmarck";
} // namespace

CSequencerApp::CSequencerApp() = default;

CSequencerApp::~CSequencerApp() {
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
    if (!m_strStartSong.IsEmpty())
        pMainWnd->OpenSong(m_strStartSong);
    return TRUE;
}
