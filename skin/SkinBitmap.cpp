/*
 * Turns a bitmap resource into pixel rows and a header that one blit can draw. The constructor
 * checks the header, has DecodeSkinRows unpack the pixels, then adapts the colour table to the
 * display; Draw picks the colour mode to match. The global palette should exist before a skin is
 * constructed, because the table is matched against it once, here.
 */
#include "skin/SkinBitmap.h"

#include "platform/system/CString.h"
#include "platform/windowing/DC.h"
#include "platform/windowing/Resource.h"
#include "skin/GlobalPalette.h"
#include "skin/SkinFormat.h"
#include "skin/SkinRows.h"

#include <cstring>

namespace {
constexpr const char* kSkinType = "VeskBitmap";
constexpr DWORD kInfoHeaderSize = 40;
constexpr WORD kBitCount = 8;
// Far beyond any skin; keeps a damaged header from asking for gigabytes.
constexpr int kMaxSkinSide = 16384;

std::uint32_t ReadLittle32(const BYTE* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
} // namespace

CSkinBitmap::CSkinBitmap(const CString& strName) {
    HRSRC hRes = FindResource(nullptr, strName.c_str(), kSkinType);
    const auto* pRes = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, hRes)));
    const std::size_t nSize = SizeofResource(nullptr, hRes);
    // Guarantees 54 + 1024 = 1078 bytes, so the fixed-offset header reads and the colour table
    // copy below stay inside the resource.
    if (!pRes || nSize < kSkinPixelOffset)
        return;
    const auto nWidth = static_cast<std::int32_t>(ReadLittle32(pRes + kSkinWidthOffset));
    const auto nHeight = static_cast<std::int32_t>(ReadLittle32(pRes + kSkinHeightOffset));
    const std::uint32_t nOffBits = ReadLittle32(pRes + kSkinOffBitsOffset);
    const std::uint32_t dwCompression = ReadLittle32(pRes + kSkinCompressionOffset);
    // Sizes are read as signed, so a file with a negative height is refused too. An offset equal
    // to nSize passes: it leaves no source bytes, and the picture decodes to zeros.
    if (nWidth <= 0 || nWidth > kMaxSkinSide || nHeight <= 0 || nHeight > kMaxSkinSide ||
        nOffBits > nSize)
        return;
    m_nWidth = nWidth;
    m_nHeight = nHeight;

    const int nStride = SkinStride(m_nWidth);
    m_pBits = std::make_unique<BYTE[]>(static_cast<std::size_t>(nStride) * m_nHeight);
    // The result can be ignored because a short stream still fills every row, with 0 for the
    // missing bytes.
    DecodeSkinRows(m_pBits.get(), pRes + nOffBits, nStride, m_nHeight, dwCompression, 0, m_nHeight,
                   nSize - nOffBits);

    BITMAPINFOHEADER& h = m_bmi.bmiHeader;
    h.biSize = kInfoHeaderSize;
    h.biWidth = m_nWidth;
    // Negative marks the rows as top-down, the order DecodeSkinRows writes them in.
    h.biHeight = -m_nHeight;
    h.biPlanes = 1;
    h.biBitCount = kBitCount;
    h.biCompression = BI_RGB;
    std::memcpy(m_bmi.bmiColors, pRes + kSkinColourTableOffset, kSkinColourTableSize);

    CDC dcDisplay;
    dcDisplay.CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    if (!(dcDisplay.GetDeviceCaps(RASTERCAPS) & RC_PALETTE))
        return;
    // In place: entry i is read from bytes 4i to 4i+3 before anything is written at byte 2i.
    auto* pSlots = reinterpret_cast<BYTE*>(m_bmi.bmiColors);
    for (int i = 0; i < kDibColours; ++i) {
        const BYTE* pEntry = pSlots + 4 * i;
        const COLORREF crColor = RGB(pEntry[2], pEntry[1], pEntry[0]);
        // The colour tables equal the palette entry for entry, so without one i is the index.
        const auto nIndex = static_cast<WORD>(
            g_pGlobalPalette ? g_pGlobalPalette->GetNearestPaletteIndex(crColor) : i);
        std::memcpy(pSlots + 2 * i, &nIndex, sizeof nIndex);
    }
}

CSkinBitmap::~CSkinBitmap() = default;

void CSkinBitmap::Draw(CDC* pDC, int x, int y) const {
    if (!pDC || !m_pBits)
        return;
    // DIB_PAL_COLORS reads the table as 16-bit palette indices and DIB_RGB_COLORS as colours, so
    // this choice must agree with the form the constructor left the table in.
    const UINT fuColorUse = (GetDeviceCaps(pDC->m_hAttribDC, RASTERCAPS) & RC_PALETTE)
                                ? DIB_PAL_COLORS
                                : DIB_RGB_COLORS;
    SetDIBitsToDevice(pDC->m_hDC, x, y, static_cast<DWORD>(m_nWidth), static_cast<DWORD>(m_nHeight),
                      0, 0, 0, static_cast<UINT>(m_nHeight), m_pBits.get(), &m_bmi, fuColorUse);
}
