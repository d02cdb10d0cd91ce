// A region of pixels: rectangles and ellipses combined with OR, AND, XOR and DIFF, used as a
// clip region. Coordinates are pixels; right and bottom edges are exclusive. User-interface
// thread only.
#pragma once

#include "platform/windowing/GdiObject.h"

#include <QRegion>

class CRgn : public CGdiObject {
public:
    BOOL CreateRectRgn(int x1, int y1, int x2, int y2);
    BOOL CreateRectRgnIndirect(const RECT* lpRect);
    // The ellipse inscribed in the rectangle: the same pixels that CDC::Ellipse covers with a pen
    // selected, so a region made of a drawn shape protects exactly that shape.
    BOOL CreateEllipticRgn(int x1, int y1, int x2, int y2);
    // This region becomes pRgn1 combined with pRgn2 (pRgn2 unused for RGN_COPY). Returns
    // NULLREGION, SIMPLEREGION, COMPLEXREGION or RGN_ERROR.
    int CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode);
    BOOL PtInRegion(int x, int y) const;

    const QRegion& Region() const { return m_region; }
    // The pixels of the ellipse inscribed in (x1, y1, x2, y2), right and bottom exclusive: every
    // pixel whose centre lies inside or on the ellipse.
    static QRegion EllipsePixels(int x1, int y1, int x2, int y2);
    // NULLREGION, SIMPLEREGION or COMPLEXREGION for a region's shape.
    static int Complexity(const QRegion& region);

private:
    QRegion m_region;
};
