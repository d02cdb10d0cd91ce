// A window whose paint runs whatever the test gives it, through the paint DC the test names: the
// plain one for the device-context tests, the palette one for the skins (as every window of the
// program paints). The background is never erased, so a test sees only what it drew.
#pragma once

#include "platform/windowing/Wnd.h"

#include <functional>

template <class PaintDC> class CCanvasWnd : public CWnd {
public:
    std::function<void(PaintDC&)> m_paint;

protected:
    void OnPaint() override {
        PaintDC dc(this);
        if (m_paint)
            m_paint(dc);
    }
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
};
