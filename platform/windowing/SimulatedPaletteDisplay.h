// The test seam for the palette path: while an object of this class lives, the display reports
// RC_PALETTE, and colours drawn into a DC with a palette selected come out as that palette's
// nearest entries, as on an 8-bit display. The running program never makes one: a true-colour
// display has no palette. User-interface thread only.
#pragma once

class CSimulatedPaletteDisplay {
public:
    CSimulatedPaletteDisplay();
    ~CSimulatedPaletteDisplay();
    CSimulatedPaletteDisplay(const CSimulatedPaletteDisplay&) = delete;
    CSimulatedPaletteDisplay& operator=(const CSimulatedPaletteDisplay&) = delete;

    static bool Active();
};
