/*
 * The constructor does all the work in one pass: it checks the header fields, has DecodeSkinRows
 * unpack the pixels into m_pBits, and converts those indices through the colour table into
 * m_image. A failed check returns before a member is set, leaving size 0 x 0 and no buffer.
 * ColourAt later reads the same indices and table.
 */
#include "skin/SkinBitmap.h"

#include "skin/ResourceBytes.h"
#include "skin/SkinFormat.h"
#include "skin/SkinRows.h"

namespace {
constexpr const char* kSkinType = "VeskBitmap";
constexpr int kColours = 256;
// Far beyond any skin; keeps a damaged header from asking for gigabytes.
constexpr int kMaxSkinSide = 16384;

std::uint32_t ReadLittle32(const std::uint8_t* p) {
    // Each byte is widened before its shift: promoted to a signed int, 0x80 or more would not fit
    // after << 24.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Entries of blue, green, red and one unused byte.
QList<QRgb> ColourTable(const std::uint8_t* pTable) {
    QList<QRgb> colours(kColours);
    for (int i = 0; i < kColours; ++i) {
        const std::uint8_t* q = pTable + 4 * i;
        colours[i] = qRgb(q[2], q[1], q[0]);
    }
    return colours;
}
} // namespace

CSkinBitmap::CSkinBitmap(const std::string& strName) {
    const std::span<const std::uint8_t> res = ResourceBytes(kSkinType, strName.c_str());
    // This covers the headers and the whole colour table (54 + 1024 = 1078 bytes), so the
    // fixed-offset reads below stay inside the resource.
    if (res.size() < kSkinPixelOffset)
        return;
    const std::uint8_t* pRes = res.data();
    const auto nWidth = static_cast<std::int32_t>(ReadLittle32(pRes + kSkinWidthOffset));
    const auto nHeight = static_cast<std::int32_t>(ReadLittle32(pRes + kSkinHeightOffset));
    const std::uint32_t nOffBits = ReadLittle32(pRes + kSkinOffBitsOffset);
    const std::uint32_t dwCompression = ReadLittle32(pRes + kSkinCompressionOffset);
    // A negative height, BMP's mark for top-down rows, is refused too. An nOffBits equal to the
    // size passes and gives rows of index 0.
    if (nWidth <= 0 || nWidth > kMaxSkinSide || nHeight <= 0 || nHeight > kMaxSkinSide ||
        nOffBits > res.size())
        return;
    m_nWidth = nWidth;
    m_nHeight = nHeight;

    const int nStride = SkinStride(m_nWidth);
    m_pBits = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(nStride) * m_nHeight);
    DecodeSkinRows(m_pBits.get(), pRes + nOffBits, nStride, m_nHeight, dwCompression, 0, m_nHeight,
                   res.size() - nOffBits);
    m_colours = ColourTable(pRes + kSkinColourTableOffset);

    // The indexed rows seen through the colour table, converted once: every draw then copies
    // colours as they are.
    QImage indexed(m_pBits.get(), m_nWidth, m_nHeight, nStride, QImage::Format_Indexed8);
    indexed.setColorTable(m_colours);
    m_image = indexed.convertToFormat(QImage::Format_RGB32);
}

CSkinBitmap::~CSkinBitmap() = default;

QRgb CSkinBitmap::ColourAt(int x, int y) const {
    // Rows lie SkinStride apart, not m_nWidth: a width of 5 takes 8 bytes. Nothing is checked, so
    // the pixel must lie inside a loaded picture.
    return m_colours[m_pBits[static_cast<std::size_t>(y) * SkinStride(m_nWidth) + x]];
}
