// A one-pixel solid pen, or the null pen that draws no outline. User-interface thread only.
#pragma once

#include "platform/windowing/GdiObject.h"

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }

    // PS_SOLID or PS_NULL; outlines are one pixel wide whatever nWidth says.
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);

    COLORREF Color() const { return m_crColor; }
    bool IsNull() const { return m_bNull; }

private:
    COLORREF m_crColor = 0;
    bool m_bNull = false;
};
