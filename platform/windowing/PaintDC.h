// The DC of a paint: made in a window's OnPaint, it takes the window's update region (which is
// then empty), has the background erased first when an invalidation asked for it, and draws only
// inside that region, whatever clip region is selected. Its end shows what was painted.
// User-interface thread only.
#pragma once

#include "platform/windowing/DC.h"

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;

    // fErase is TRUE when the window's OnEraseBkgnd left the background unerased.
    PAINTSTRUCT m_ps{};

private:
    CWnd* m_pPaintWnd;
};
