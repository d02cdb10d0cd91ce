// The main window with its repaints counted instead of done, for tests of the commands that must
// (or must not) repaint the whole window.
#pragma once

#include "ui/MainWnd.h"

class CCountingMainWnd : public CMainWnd {
public:
    int m_nRepaints = 0;

protected:
    void InvalidateAll() override { ++m_nRepaints; }
};
