// Started by startup_bench: brings the program up as it starts for a user (application object,
// palette, main frame with its skins, devices) and prints "painted" the moment the main window
// has painted its first frame, then, after a second of idling, its resident memory.
#include "platform/windowing/FrameWnd.h"
#include "platform/windowing/UiThread.h"
#include "platform/windowing/WinApp.h"
#include "skin/GlobalPalette.h"
#include "support/ProfileSandbox.h"
#include "ui/MainWnd.h"

#include "ProbeReport.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

class CProbeMainWnd : public CMainWnd {
protected:
    void OnPaint() override {
        CMainWnd::OnPaint();
        if (m_bPainted)
            return;
        m_bPainted = true;
        ReportFirstPaint();
    }

private:
    bool m_bPainted = false;
};

} // namespace

int main(int argc, char** argv) {
    PrepareQtApplication();
    QApplication app(argc, argv);
    // Settings of its own, with the welcome text already switched off, as on a second start.
    CProfileSandbox sandbox;
    CWinApp theApp;
    theApp.SetRegistryKey("Tolvenmarck");
    theApp.WriteProfileInt("One-shot information", "1", 1);
    new CGlobalPalette;
    auto* pWnd = new CProbeMainWnd;
    AfxSetMainWnd(pWnd);
    if (!pWnd->CreateMainFrame())
        return 1;
    const int nResult = QApplication::exec();
    delete pWnd;
    delete g_pGlobalPalette;
    return nResult;
}
