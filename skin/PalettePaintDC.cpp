#include "skin/PalettePaintDC.h"

#include "skin/GlobalPalette.h"

CPalettePaintDC::CPalettePaintDC(CWnd* pWnd) : CPaintDC(pWnd) {
    // Without a palette (none made yet) the paint simply goes on with the DC's defaults.
    if (!g_pGlobalPalette)
        return;
    g_pGlobalPalette->Realize(pWnd);
    g_pGlobalPalette->SelectInto(this);
}
