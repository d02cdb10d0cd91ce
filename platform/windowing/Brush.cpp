/*
 * Both creators set colour and null flag together, so a brush can be remade as either kind.
 */
#include "platform/windowing/Brush.h"

BOOL CBrush::CreateSolidBrush(COLORREF crColor) {
    m_crColor = crColor;
    m_bNull = false;
    SetCreated(true);
    return TRUE;
}

BOOL CBrush::CreateNullBrush() {
    m_crColor = 0;
    m_bNull = true;
    SetCreated(true);
    return TRUE;
}
