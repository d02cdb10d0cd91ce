// Started by startup_bench: brings the program up as it starts for a user (application, main
// window with its skins, devices) and prints "painted" the moment the main window has painted its
// first frame, then, after a second of idling, its resident memory.
#include "support/ProfileSandbox.h"
#include "ui/MainWnd.h"
#include "ui/SequencerApp.h"

#include "ProbeReport.h"

#include <QApplication>
#include <QPaintEvent>

namespace {

class CProbeMainWnd : public CMainWnd {
protected:
    void paintEvent(QPaintEvent* pEvent) override {
        CMainWnd::paintEvent(pEvent);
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
    sandbox.SwitchOffWelcome();
    CProbeMainWnd wnd;
    if (!wnd.CreateMainFrame())
        return 1;
    return QApplication::exec();
}
