// The program started as a user starts it, up to its main window: the application object's
// start-up with the welcome dialog answered with OK. The window is closed when the object goes,
// unless the test closed it first (then it sets Wnd() aside with Forget()).
#pragma once

#include "platform/windowing/Dialog.h"
#include "platform/windowing/FrameWnd.h"
#include "platform/windowing/UiThread.h"
#include "support/DialogScript.h"
#include "ui/MainWnd.h"
#include "ui/SequencerApp.h"

class CRunningProgram {
public:
    CRunningProgram() {
        EnsureQtApplication();
        m_welcome.Then([](CDialog& dlg) { CDialogScript::Click(dlg, IDOK); });
        if (m_app.InitInstance())
            m_pWnd = dynamic_cast<CMainWnd*>(AfxGetMainWnd());
    }
    ~CRunningProgram() {
        if (m_pWnd)
            m_pWnd->DestroyWindow();
    }
    CRunningProgram(const CRunningProgram&) = delete;
    CRunningProgram& operator=(const CRunningProgram&) = delete;

    // Null when the program did not start.
    CMainWnd* Wnd() const { return m_pWnd; }
    // What the start-up's dialogs were: the welcome dialog, when it showed.
    const CDialogScript& Dialogs() const { return m_welcome; }
    void Forget() { m_pWnd = nullptr; }

private:
    CDialogScript m_welcome;
    CSequencerApp m_app;
    CMainWnd* m_pWnd = nullptr;
};
