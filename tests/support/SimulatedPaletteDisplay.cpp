/*
 * Saves the display's earlier palette state and restores it, so nested objects work.
 */
#include "support/SimulatedPaletteDisplay.h"

#include "platform/windowing/DisplayPalette.h"

CSimulatedPaletteDisplay::CSimulatedPaletteDisplay() : m_bPrevious(SetDisplayHasPalette(true)) {}

CSimulatedPaletteDisplay::~CSimulatedPaletteDisplay() {
    SetDisplayHasPalette(m_bPrevious);
}
