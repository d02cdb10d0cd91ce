// The program started as a user starts it, up to its main window: the application's start-up
// with the welcome dialog answered with OK. The window ends when the object goes, unless the test
// ended it first.
#pragma once

#include "support/DialogScript.h"
#include "ui/MainWnd.h"
#include "ui/SequencerApp.h"

class CRunningProgram {
public:
    CRunningProgram() {
        EnsureQtApplication();
        m_welcome.Then([](QDialog& dlg) { CDialogScript::Click(dlg, "1"); });
        if (m_app.InitInstance())
            m_pWnd = m_app.MainWnd();
    }
    CRunningProgram(const CRunningProgram&) = delete;
    CRunningProgram& operator=(const CRunningProgram&) = delete;

    // Null when the program did not start.
    CMainWnd* Wnd() const { return m_pWnd; }
    // What the start-up's dialogs were: the welcome dialog, when it showed.
    const CDialogScript& Dialogs() const { return m_welcome; }

private:
    CDialogScript m_welcome;
    CSequencerApp m_app;
    CMainWnd* m_pWnd = nullptr;
};
