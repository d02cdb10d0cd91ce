// A logical palette: up to 256 colours a DC can be told to use. On a display without a palette
// selecting and realizing one changes nothing visible. User-interface thread only.
#pragma once

#include "platform/windowing/GdiObject.h"

#include <vector>

class CPalette : public CGdiObject {
public:
    // FALSE for a null image or one with no entries or more than 256.
    BOOL CreatePalette(const LOGPALETTE* lpLogPalette);
    int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
    // Copies nCount entries from nStartIndex; returns how many were copied.
    UINT GetPaletteEntries(UINT nStartIndex, UINT nCount, PALETTEENTRY* lpPaletteColors) const;
    // The entry nearest to the colour (squared distance in RGB), the lowest index on a tie.
    UINT GetNearestPaletteIndex(COLORREF crColor) const;
    // The colour of an entry; black past the end.
    COLORREF EntryColor(UINT nIndex) const;

private:
    std::vector<PALETTEENTRY> m_entries;
};
