/*
 * Keeps a copy of a palette image's entries and answers lookups by index or by colour.
 * CreatePalette checks the image before it changes anything, so a refused one leaves the earlier
 * entries in place.
 */
#include "platform/windowing/Palette.h"

#include <algorithm>

BOOL CPalette::CreatePalette(const LOGPALETTE* lpLogPalette) {
    if (!lpLogPalette || lpLogPalette->palNumEntries == 0 ||
        lpLogPalette->palNumEntries > kDibColours)
        return FALSE;
    m_entries.assign(lpLogPalette->palPalEntry,
                     lpLogPalette->palPalEntry + lpLogPalette->palNumEntries);
    SetCreated(true);
    return TRUE;
}

UINT CPalette::GetPaletteEntries(UINT nStartIndex, UINT nCount,
                                 PALETTEENTRY* lpPaletteColors) const {
    if (nStartIndex >= m_entries.size())
        return 0;
    // The check above keeps this subtraction from wrapping. With 256 entries, a start of 250 and a
    // count of 10 copy 6.
    const UINT n = std::min<UINT>(nCount, static_cast<UINT>(m_entries.size()) - nStartIndex);
    std::copy_n(m_entries.begin() + nStartIndex, n, lpPaletteColors);
    return n;
}

UINT CPalette::GetNearestPaletteIndex(COLORREF crColor) const {
    UINT nBest = 0;
    // -1 means no entry has been measured yet, so the first is taken whatever its distance. An
    // empty palette gives index 0, which EntryColor reads as black.
    int nBestDistance = -1;
    for (UINT i = 0; i < m_entries.size(); ++i) {
        const int dr = m_entries[i].peRed - GetRValue(crColor);
        const int dg = m_entries[i].peGreen - GetGValue(crColor);
        const int db = m_entries[i].peBlue - GetBValue(crColor);
        const int nDistance = dr * dr + dg * dg + db * db;
        if (nBestDistance < 0 || nDistance < nBestDistance) {
            nBest = i;
            nBestDistance = nDistance;
            if (nDistance == 0)
                break;
        }
    }
    return nBest;
}

COLORREF CPalette::EntryColor(UINT nIndex) const {
    if (nIndex >= m_entries.size())
        return RGB(0, 0, 0);
    const PALETTEENTRY& e = m_entries[nIndex];
    return RGB(e.peRed, e.peGreen, e.peBlue);
}
