/*
 * Records a pen's colour and style; a refused style leaves the pen unchanged.
 */
#include "platform/windowing/Pen.h"

BOOL CPen::CreatePen(int nPenStyle, int, COLORREF crColor) {
    if (nPenStyle != PS_SOLID && nPenStyle != PS_NULL)
        return FALSE;
    m_crColor = crColor;
    m_bNull = nPenStyle == PS_NULL;
    SetCreated(true);
    return TRUE;
}
