/*
 * Builds a palette from a resource and publishes it through a global pointer for other drawing
 * code. The pointer is set even when no usable resource was found, so a non-null pointer does not
 * prove that a palette was created.
 */
#include "skin/GlobalPalette.h"

#include "platform/windowing/ClientDC.h"
#include "platform/windowing/Resource.h"
#include "skin/SkinFormat.h"

#include <algorithm>
#include <cstring>

CGlobalPalette* g_pGlobalPalette = nullptr;

namespace {
constexpr const char* kPaletteType = "VeskPalette";
constexpr const char* kPaletteName = "GlobalPalette";
constexpr std::size_t kPaletteHeaderSize = 4;
} // namespace

CGlobalPalette::CGlobalPalette() {
    HRSRC hRes = FindResource(nullptr, kPaletteName, kPaletteType);
    const void* pRes = LockResource(LoadResource(nullptr, hRes));
    const std::size_t nSize = SizeofResource(nullptr, hRes);
    if (pRes && nSize >= kPaletteHeaderSize) {
        LOGPALETTE logPalette{};
        // Bounded by both sizes: a longer resource cannot overrun the structure, and a shorter one
        // leaves the remaining entries zero.
        std::memcpy(&logPalette, pRes, std::min(nSize, sizeof logPalette));
        // A count the image cannot hold is cut to the entries it has.
        const std::size_t nHeld =
            (std::min(nSize, sizeof logPalette) - kPaletteHeaderSize) / sizeof(PALETTEENTRY);
        logPalette.palNumEntries =
            static_cast<WORD>(std::min<std::size_t>(logPalette.palNumEntries, nHeld));
        CreatePalette(&logPalette);
    }
    g_pGlobalPalette = this;
}

CGlobalPalette::~CGlobalPalette() {
    // If a later instance has taken over the pointer, destroying this one leaves it alone.
    if (g_pGlobalPalette == this)
        g_pGlobalPalette = nullptr;
}

CPalette* CGlobalPalette::SelectInto(CDC* pDC) {
    return pDC ? pDC->SelectPalette(this, FALSE) : nullptr;
}

void CGlobalPalette::Realize(CWnd* pWnd) {
    CClientDC dc(pWnd);
    dc.SelectPalette(this, FALSE);
    dc.RealizePalette();
}
