// The main window with its repaints of the whole window counted, for tests of the commands that
// must (or must not) repaint everything.
#pragma once

#include "ui/MainWnd.h"

class CCountingMainWnd : public CMainWnd {
public:
    int m_nRepaints = 0;

protected:
    void InvalidateAll() override {
        ++m_nRepaints;
        CMainWnd::InvalidateAll();
    }
};
