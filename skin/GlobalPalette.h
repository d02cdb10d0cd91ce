// The one 256-colour palette every window draws through, made from the "GlobalPalette" resource
// of type "VeskPalette"; its colours are the skins' colours, entry for entry. On a display
// without a palette selecting and realizing it changes nothing visible.
// User-interface thread only.
#pragma once

#include "platform/windowing/Palette.h"

class CDC;
class CWnd;

class CGlobalPalette : public CPalette {
public:
    // Creates the palette from the resource and names itself in g_pGlobalPalette.
    CGlobalPalette();
    // Clears g_pGlobalPalette when it names this palette, so nothing is left pointing at it.
    ~CGlobalPalette() override;

    // Selects the palette into the DC as a foreground palette; returns what SelectPalette
    // returns. Nothing restores the previous palette.
    CPalette* SelectInto(CDC* pDC);
    // Selects and realizes the palette in a client DC of the window.
    void Realize(CWnd* pWnd);
};

// The global palette while it exists; null before and after.
extern CGlobalPalette* g_pGlobalPalette;
