/*
 * Counts the living objects, so that with several at once Active() holds until the last has gone.
 */
#include "platform/windowing/SimulatedPaletteDisplay.h"

namespace {
int g_nActive = 0;
} // namespace

CSimulatedPaletteDisplay::CSimulatedPaletteDisplay() {
    ++g_nActive;
}

CSimulatedPaletteDisplay::~CSimulatedPaletteDisplay() {
    --g_nActive;
}

bool CSimulatedPaletteDisplay::Active() {
    return g_nActive > 0;
}
