// A display with a palette, for the palette path: while an object of this class lives, the
// display reports RC_PALETTE, and colours drawn into a DC with a palette selected come out as
// that palette's nearest entries, as on an 8-bit display. The display is true colour again when
// the last one goes.
//
// User-interface thread only.
#pragma once

class CSimulatedPaletteDisplay {
public:
    CSimulatedPaletteDisplay();
    ~CSimulatedPaletteDisplay();
    CSimulatedPaletteDisplay(const CSimulatedPaletteDisplay&) = delete;
    CSimulatedPaletteDisplay& operator=(const CSimulatedPaletteDisplay&) = delete;

private:
    bool m_bPrevious;
};
