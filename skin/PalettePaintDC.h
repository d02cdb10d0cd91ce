// The paint DC of every window's paint handler: the paint begins, the global palette is realized
// for the window and selected into the DC, in that order. User-interface thread only.
#pragma once

#include "platform/windowing/PaintDC.h"

class CPalettePaintDC : public CPaintDC {
public:
    explicit CPalettePaintDC(CWnd* pWnd);
};
