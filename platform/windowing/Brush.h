// A solid brush, or the null brush that fills nothing. User-interface thread only.
#pragma once

#include "platform/windowing/GdiObject.h"

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }

    BOOL CreateSolidBrush(COLORREF crColor);
    // The stock brush that leaves the inside of a shape alone.
    BOOL CreateNullBrush();

    COLORREF Color() const { return m_crColor; }
    bool IsNull() const { return m_bNull; }

private:
    COLORREF m_crColor = 0;
    bool m_bNull = false;
};
