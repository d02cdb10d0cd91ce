// The main window with its repaints counted instead of done, for tests of the commands that must
// (or must not) repaint the whole window.
#pragma once

#include "ui/MainWnd.h"

class CCountingMainWnd : public CMainWnd {
public:
    // Keys typed as they arrive, with no screen to type them on.
    using CMainWnd::OnChar;
    int m_nRepaints = 0;

protected:
    void InvalidateAll() override { ++m_nRepaints; }
};
