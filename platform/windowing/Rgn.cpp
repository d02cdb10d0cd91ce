/*
 * Keeps a region as a QRegion and builds it from a rectangle, from an ellipse made row by row, or
 * from other regions. Each way that succeeds replaces the former pixels and marks the object
 * created, even when the result is empty. Corners may come in either order, since NormalRect sorts
 * them first.
 */
#include "platform/windowing/Rgn.h"

#include <algorithm>
#include <cstdint>

namespace {
// Passes a width and height because QRect's own right and bottom are inclusive: (10, 5, 2, 1)
// becomes left 2, top 1, 8 wide and 4 high.
QRect NormalRect(int x1, int y1, int x2, int y2) {
    const int l = std::min(x1, x2);
    const int t = std::min(y1, y2);
    return QRect(l, t, std::max(x1, x2) - l, std::max(y1, y2) - t);
}
} // namespace

BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2) {
    m_region = QRegion(NormalRect(x1, y1, x2, y2));
    SetCreated(true);
    return TRUE;
}

BOOL CRgn::CreateRectRgnIndirect(const RECT* lpRect) {
    return CreateRectRgn(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

BOOL CRgn::CreateEllipticRgn(int x1, int y1, int x2, int y2) {
    m_region = EllipsePixels(x1, y1, x2, y2);
    SetCreated(true);
    return TRUE;
}

QRegion CRgn::EllipsePixels(int x1, int y1, int x2, int y2) {
    const QRect box = NormalRect(x1, y1, x2, y2);
    // 64-bit, as a product of four sizes soon outgrows an int: 300 by 300 gives 8,100,000,000.
    const std::int64_t w = box.width();
    const std::int64_t h = box.height();
    QRegion region;
    if (w == 0 || h == 0)
        return region;
    // Pixel (x, y) is inside when its centre satisfies (dx / (w/2))^2 + (dy / (h/2))^2 <= 1;
    // in doubled integer coordinates that is (2x+1-w)^2 h^2 + (2y+1-h)^2 w^2 <= w^2 h^2.
    const std::int64_t limit = w * w * h * h;
    // In a 4 by 4 box limit is 256. Row 0 has dy -3 and rowTerm 144: x 0 gives 288, outside, and x
    // 1 gives 160, so first is 1 and span 2. The rows are 2, 4, 4 and 2 pixels wide.
    for (std::int64_t y = 0; y < h; ++y) {
        const std::int64_t dy = 2 * y + 1 - h;
        const std::int64_t rowTerm = dy * dy * w * w;
        std::int64_t first = -1;
        for (std::int64_t x = 0; x < w; ++x) {
            const std::int64_t dx = 2 * x + 1 - w;
            if (dx * dx * h * h + rowTerm <= limit) {
                first = x;
                break;
            }
        }
        if (first < 0)
            continue;
        // The row is symmetric about the centre.
        const std::int64_t span = w - 2 * first;
        region += QRect(box.left() + static_cast<int>(first), box.top() + static_cast<int>(y),
                        static_cast<int>(span), 1);
    }
    return region;
}

int CRgn::CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode) {
    if (!pRgn1 || (nCombineMode != RGN_COPY && !pRgn2))
        return RGN_ERROR;
    // Each result is built before it is assigned, so this region may itself be pRgn1 or pRgn2. An
    // unknown mode leaves it as it was.
    switch (nCombineMode) {
    case RGN_AND:
        m_region = pRgn1->m_region.intersected(pRgn2->m_region);
        break;
    case RGN_OR:
        m_region = pRgn1->m_region.united(pRgn2->m_region);
        break;
    case RGN_XOR:
        m_region = pRgn1->m_region.xored(pRgn2->m_region);
        break;
    case RGN_DIFF:
        m_region = pRgn1->m_region.subtracted(pRgn2->m_region);
        break;
    case RGN_COPY:
        m_region = pRgn1->m_region;
        break;
    default:
        return RGN_ERROR;
    }
    SetCreated(true);
    return Complexity(m_region);
}

BOOL CRgn::PtInRegion(int x, int y) const {
    return m_region.contains(QPoint(x, y)) ? TRUE : FALSE;
}

int CRgn::Complexity(const QRegion& region) {
    // Tested first, since an empty region has no rectangle and would otherwise count as complex.
    if (region.isEmpty())
        return NULLREGION;
    return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
