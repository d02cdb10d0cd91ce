/*
 * Draws on a window's QImage surface of 32-bit pixels and tells the window which part changed.
 * Shapes become pixel regions that Fill trims to m_rgnAllowed and the surface, colours through
 * DeviceColor and reports through Drawn; InvertRect, DrawText and SetDIBits trim and report in the
 * same way. A derived class calls AttachWindow before drawing and Detach after it. The DC holds
 * plain pointers to the selected brush, pen and palette, so these must outlive their use here.
 */
#include "platform/windowing/DC.h"

#include "platform/system/CString.h"
#include "platform/windowing/Brush.h"
#include "platform/windowing/DisplayPalette.h"
#include "platform/windowing/Palette.h"
#include "platform/windowing/Pen.h"
#include "platform/windowing/Rgn.h"
#include "platform/windowing/StockObjects.h"
#include "platform/windowing/Wnd.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {
constexpr QRgb kOpaque = 0xFF000000;
constexpr QRgb kColourBits = 0x00FFFFFF;
constexpr int kTrueColourBits = 32;
constexpr int kPaletteBits = 8;
constexpr int kDibBitCount = 8;
constexpr int kDisplayCaps = RC_BITBLT | RC_DI_BITMAP | RC_DIBTODEV;
// A display is true colour unless it is said to have a palette.
bool g_bDisplayHasPalette = false;
// A DC's default text and background colours, the only ones the program draws text in.
constexpr COLORREF kText = RGB(0, 0, 0);
constexpr COLORREF kBackground = RGB(255, 255, 255);

// The DC's default font, the one the number displays are written in: a bold monospaced face, so
// that numbers of equal length take equal room and never jump about as they change.
constexpr const char* kDefaultFontFamily = "DejaVu Sans Mono";
constexpr int kDefaultFontPixels = 12;

// Takes the corners in either order: x1 = 10 and x2 = 4 give left 4 and width 6, so columns 4 to
// 9, the larger edge excluded.
QRect NormalRect(int x1, int y1, int x2, int y2) {
    const int l = std::min(x1, x2);
    const int t = std::min(y1, y2);
    return QRect(l, t, std::max(x1, x2) - l, std::max(y1, y2) - t);
}

QRect ToQRect(const RECT& rc) {
    return NormalRect(rc.left, rc.top, rc.right, rc.bottom);
}

// COLORREF keeps red in its low byte and QRgb keeps blue there, so the parts change places: red
// 0x12, green 0x34, blue 0x56 becomes 0xFF123456.
QRgb ToQRgb(COLORREF crColor) {
    return kOpaque | (static_cast<QRgb>(GetRValue(crColor)) << 16) |
           (static_cast<QRgb>(GetGValue(crColor)) << 8) | GetBValue(crColor);
}

COLORREF ToColorRef(QRgb rgb) {
    return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

// The pixels a Rectangle or Ellipse outline covers: the shape less its inside, where the inside
// is every shape pixel whose four neighbours are all in the shape.
QRegion InsideOf(const QRegion& shape) {
    // Each shifted copy keeps the pixels that have a neighbour on one side, the copy moved right
    // by 1 testing the left neighbour. A box 4 wide and 3 high keeps an inside of 2 by 1, and one
    // 2 wide keeps none, so it is all outline.
    return shape.intersected(shape.translated(1, 0))
        .intersected(shape.translated(-1, 0))
        .intersected(shape.translated(0, 1))
        .intersected(shape.translated(0, -1));
}

QFont DefaultFont() {
    QFont font(QString::fromLatin1(kDefaultFontFamily));
    font.setPixelSize(kDefaultFontPixels);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

int QtTextFlags(UINT nFormat) {
    int nFlags = Qt::TextDontClip;
    if (nFormat & DT_CENTER)
        nFlags |= Qt::AlignHCenter;
    else if (nFormat & DT_RIGHT)
        nFlags |= Qt::AlignRight;
    else
        nFlags |= Qt::AlignLeft;
    // Vertical placement counts for single-line text alone; otherwise the text starts at the top.
    if ((nFormat & DT_SINGLELINE) && (nFormat & DT_VCENTER))
        nFlags |= Qt::AlignVCenter;
    else if ((nFormat & DT_SINGLELINE) && (nFormat & DT_BOTTOM))
        nFlags |= Qt::AlignBottom;
    else
        nFlags |= Qt::AlignTop;
    if (nFormat & DT_SINGLELINE)
        nFlags |= Qt::TextSingleLine;
    return nFlags;
}
} // namespace

bool DisplayHasPalette() {
    return g_bDisplayHasPalette;
}

bool SetDisplayHasPalette(bool bPalette) {
    return std::exchange(g_bDisplayHasPalette, bPalette);
}

// SelectObject refuses null, so the drawing methods use the brush and pen pointers without a test.
CDC::CDC()
    : m_pBrush(static_cast<CBrush*>(GetStockObject(WHITE_BRUSH))),
      m_pPen(static_cast<CPen*>(GetStockObject(BLACK_PEN))) {}

CDC::~CDC() = default;

// The handle is the DC's own address, as CreateDC and AttachWindow set it, so it must not be used
// after the DC is gone.
CDC* CDC::FromHandle(HDC hDC) {
    return reinterpret_cast<CDC*>(hDC);
}

BOOL CDC::CreateDC(const char* lpszDriverName, const char* lpszDeviceName, const char* lpszOutput,
                   const void* lpInitData) {
    if (m_hDC || !lpszDriverName || std::strcmp(lpszDriverName, "DISPLAY") != 0 || lpszDeviceName ||
        lpszOutput || lpInitData)
        return FALSE;
    m_bDisplay = true;
    m_hDC = m_hAttribDC = reinterpret_cast<HDC>(this);
    return TRUE;
}

void CDC::AttachWindow(CWnd* pWnd, const QRegion& rgnSystem) {
    m_pWnd = pWnd;
    m_rgnSystem = rgnSystem;
    m_hDC = m_hAttribDC = reinterpret_cast<HDC>(this);
    // A clip region selected earlier is combined with the new system region here.
    UpdateAllowed();
}

void CDC::Detach() {
    m_pWnd = nullptr;
    m_bDisplay = false;
    m_rgnSystem = QRegion();
    m_rgnAllowed = QRegion();
    m_hDC = m_hAttribDC = nullptr;
}

QImage* CDC::Surface() const {
    QImage* pSurface = m_pWnd ? m_pWnd->Surface() : nullptr;
    return pSurface && !pSurface->isNull() ? pSurface : nullptr;
}

int CDC::GetDeviceCaps(int nIndex) const {
    const bool bPalette = DisplayHasPalette();
    switch (nIndex) {
    case RASTERCAPS:
        return kDisplayCaps | (bPalette ? RC_PALETTE : 0);
    case BITSPIXEL:
        return bPalette ? kPaletteBits : kTrueColourBits;
    case SIZEPALETTE:
        return bPalette ? kDibColours : 0;
    default:
        return 0;
    }
}

CGdiObject* CDC::SelectStockObject(int nIndex) {
    return SelectObject(GetStockObject(nIndex));
}

CGdiObject* CDC::SelectObject(CGdiObject* pObject) {
    if (auto* pBrush = dynamic_cast<CBrush*>(pObject))
        return SelectObject(pBrush);
    if (auto* pPen = dynamic_cast<CPen*>(pObject))
        return SelectObject(pPen);
    return nullptr;
}

CBrush* CDC::SelectObject(CBrush* pBrush) {
    if (!pBrush || !pBrush->GetSafeHandle())
        return nullptr;
    return std::exchange(m_pBrush, pBrush);
}

CPen* CDC::SelectObject(CPen* pPen) {
    if (!pPen || !pPen->GetSafeHandle())
        return nullptr;
    return std::exchange(m_pPen, pPen);
}

CPalette* CDC::SelectPalette(CPalette* pPalette, BOOL) {
    if (!pPalette || !pPalette->GetSafeHandle())
        return nullptr;
    return std::exchange(m_pPalette, pPalette);
}

UINT CDC::RealizePalette() {
    if (!m_pPalette || !DisplayHasPalette())
        return 0;
    return static_cast<UINT>(m_pPalette->GetEntryCount());
}

int CDC::SelectClipRgn(CRgn* pRgn) {
    // The flag tells no clip from an empty one: with an empty clip region nothing can be drawn.
    m_bHasClip = pRgn != nullptr;
    m_rgnClip = pRgn ? pRgn->Region() : QRegion();
    UpdateAllowed();
    return CRgn::Complexity(m_bHasClip ? m_rgnClip : m_rgnAllowed);
}

int CDC::SelectClipRgn(CRgn* pRgn, int nMode) {
    if (nMode == RGN_COPY)
        return SelectClipRgn(pRgn);
    if (!pRgn)
        return RGN_ERROR;
    const QImage* pSurface = Surface();
    // With no clip yet, the combination starts from the whole surface, so RGN_DIFF cuts a hole in
    // it. Without a surface the bounds of the system region stand in.
    const QRegion current =
        m_bHasClip ? m_rgnClip : QRegion(pSurface ? pSurface->rect() : m_rgnSystem.boundingRect());
    const QRegion& other = pRgn->Region();
    switch (nMode) {
    case RGN_AND:
        m_rgnClip = current.intersected(other);
        break;
    case RGN_OR:
        m_rgnClip = current.united(other);
        break;
    case RGN_XOR:
        m_rgnClip = current.xored(other);
        break;
    case RGN_DIFF:
        m_rgnClip = current.subtracted(other);
        break;
    // Leaves before the flag and the clip are touched, so an unknown mode keeps the old clip.
    default:
        return RGN_ERROR;
    }
    m_bHasClip = true;
    UpdateAllowed();
    return CRgn::Complexity(m_rgnClip);
}

// Must run after each change to the system region, the clip region or m_bHasClip, or drawing would
// go by the old limits. RGN_OR may widen the clip past the system region, but the intersection
// here still holds drawing inside it.
void CDC::UpdateAllowed() {
    m_rgnAllowed = m_bHasClip ? m_rgnSystem.intersected(m_rgnClip) : m_rgnSystem;
}

unsigned CDC::DeviceColor(COLORREF crColor) const {
    if (m_pPalette && DisplayHasPalette())
        crColor = m_pPalette->EntryColor(m_pPalette->GetNearestPaletteIndex(crColor));
    return ToQRgb(crColor);
}

void CDC::Fill(const QRegion& region, COLORREF crColor) {
    QImage* pSurface = Surface();
    if (!pSurface)
        return;
    // Trimming to the surface keeps the row writes below inside the image's memory.
    const QRegion target = region.intersected(Allowed()).intersected(pSurface->rect());
    const QRgb rgb = DeviceColor(crColor);
    for (const QRect& rc : target) {
        for (int y = rc.top(); y <= rc.bottom(); ++y) {
            auto* pRow = reinterpret_cast<QRgb*>(pSurface->scanLine(y));
            // QRect's right() is the last column inside it, hence the + 1: left 2 and right 4 fill
            // columns 2, 3 and 4.
            std::fill(pRow + rc.left(), pRow + rc.right() + 1, rgb);
        }
    }
    Drawn(target);
}

void CDC::Drawn(const QRegion& region) {
    if (m_pWnd && !region.isEmpty())
        m_pWnd->ShowSurface(region);
}

void CDC::DrawShape(const QRegion& outline, const QRegion& inside) {
    if (!m_pBrush->IsNull())
        Fill(inside, m_pBrush->Color());
    if (!m_pPen->IsNull())
        Fill(outline, m_pPen->Color());
}

BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) {
    const QRect box = NormalRect(x1, y1, x2, y2);
    if (m_pPen->IsNull()) {
        // Rectangle(0, 0, 10, 5) covers columns 0 to 9 and rows 0 to 4 with a pen, but columns 0
        // to 8 and rows 0 to 3 here.
        DrawShape(QRegion(), QRect(box.left(), box.top(), box.width() - 1, box.height() - 1));
        return TRUE;
    }
    const QRegion shape(box);
    const QRegion inside = InsideOf(shape);
    DrawShape(shape.subtracted(inside), inside);
    return TRUE;
}

BOOL CDC::Rectangle(const RECT* lpRect) {
    return Rectangle(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

BOOL CDC::Ellipse(int x1, int y1, int x2, int y2) {
    const QRect box = NormalRect(x1, y1, x2, y2);
    if (m_pPen->IsNull()) {
        // QRect's right() and bottom() are one less than left plus width and top plus height. For
        // (0, 0, 10, 10) EllipsePixels gets 9 and 9 here, against 10 and 10 in the case with a pen
        // below.
        DrawShape(QRegion(), CRgn::EllipsePixels(box.left(), box.top(), box.right(), box.bottom()));
        return TRUE;
    }
    const QRegion shape = CRgn::EllipsePixels(box.left(), box.top(), box.left() + box.width(),
                                              box.top() + box.height());
    const QRegion inside = InsideOf(shape);
    DrawShape(shape.subtracted(inside), inside);
    return TRUE;
}

void CDC::FillRect(const RECT* lpRect, CBrush* pBrush) {
    if (lpRect && pBrush && pBrush->GetSafeHandle() && !pBrush->IsNull())
        Fill(ToQRect(*lpRect), pBrush->Color());
}

void CDC::InvertRect(const RECT* lpRect) {
    QImage* pSurface = Surface();
    if (!pSurface || !lpRect)
        return;
    // The region's rectangles do not overlap, so each pixel is flipped once. The exclusive-or
    // spares the alpha byte: 0xFF0000FF becomes 0xFFFFFF00, and a second call brings it back.
    const QRegion target =
        QRegion(ToQRect(*lpRect)).intersected(Allowed()).intersected(pSurface->rect());
    for (const QRect& rc : target) {
        for (int y = rc.top(); y <= rc.bottom(); ++y) {
            auto* pRow = reinterpret_cast<QRgb*>(pSurface->scanLine(y));
            for (int x = rc.left(); x <= rc.right(); ++x)
                pRow[x] ^= kColourBits;
        }
    }
    Drawn(target);
}

int CDC::DrawText(const char* lpszString, int nCount, RECT* lpRect, UINT nFormat) {
    QImage* pSurface = Surface();
    if (!lpszString || !lpRect)
        return 0;
    const int nLength = nCount < 0 ? static_cast<int>(std::strlen(lpszString)) : nCount;
    const QString text = QString::fromLatin1(lpszString, nLength);
    const QRect rect = ToQRect(*lpRect);
    const int nFlags = QtTextFlags(nFormat);
    if (!pSurface)
        return QFontMetrics(DefaultFont()).boundingRect(rect, nFlags, text).height();

    QRegion clip = Allowed().intersected(pSurface->rect());
    if (!(nFormat & DT_NOCLIP))
        clip = clip.intersected(rect);
    QPainter painter(pSurface);
    painter.setFont(DefaultFont());
    // Measured before clipping, so the returned height counts the whole text even when part of it
    // is cut off. The opaque background fills these bounds, not the whole rectangle.
    const QRect bounds = painter.boundingRect(rect, nFlags, text);
    painter.setClipRegion(clip);
    if (m_nBkMode == OPAQUE)
        painter.fillRect(bounds, QColor::fromRgb(DeviceColor(kBackground)));
    painter.setPen(QColor::fromRgb(DeviceColor(kText)));
    painter.drawText(rect, nFlags, text);
    painter.end();
    Drawn(clip.intersected(bounds));
    return bounds.height();
}

int CDC::DrawText(const CString& str, RECT* lpRect, UINT nFormat) {
    return DrawText(str.c_str(), str.GetLength(), lpRect, nFormat);
}

int CDC::SetBkMode(int nBkMode) {
    return std::exchange(m_nBkMode, nBkMode);
}

COLORREF CDC::GetPixel(int x, int y) const {
    const QImage* pSurface = Surface();
    if (!pSurface || !pSurface->rect().contains(x, y))
        return CLR_INVALID;
    return ToColorRef(pSurface->pixel(x, y));
}

int CDC::SetDIBits(int xDest, int yDest, DWORD dwWidth, DWORD dwHeight, int xSrc, int ySrc,
                   UINT uStartScan, UINT cScanLines, const void* lpvBits, const BITMAPINFO* lpbmi,
                   UINT fuColorUse) {
    if (!lpvBits || !lpbmi || lpbmi->bmiHeader.biBitCount != kDibBitCount ||
        lpbmi->bmiHeader.biCompression != BI_RGB || lpbmi->bmiHeader.biWidth <= 0 ||
        lpbmi->bmiHeader.biHeight == 0)
        return 0;
    QImage* pSurface = Surface();
    // Without a surface nothing is drawn, yet the count is the same as after a real draw, so 0 is
    // kept for a DIB that is refused.
    if (!pSurface)
        return static_cast<int>(cScanLines);

    // One surface colour per pixel value.
    QRgb aColours[kDibColours];
    // Colours are worked out once here, so the pixel loop is a table lookup. The caller's table
    // must hold kDibColours entries, as the loop reads each one.
    for (int i = 0; i < kDibColours; ++i) {
        const RGBQUAD& q = lpbmi->bmiColors[i];
        COLORREF crColor = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
        if (fuColorUse == DIB_PAL_COLORS) {
            WORD nIndex = 0;
            // The slots are packed 16-bit values, so slot 3 is at bytes 6 and 7; the copy avoids
            // reading the RGBQUAD array through another type.
            std::memcpy(&nIndex, reinterpret_cast<const BYTE*>(lpbmi->bmiColors) + 2 * i,
                        sizeof nIndex);
            crColor = m_pPalette ? m_pPalette->EntryColor(nIndex) : RGB(0, 0, 0);
        }
        aColours[i] = DeviceColor(crColor);
    }

    const int nWidth = lpbmi->bmiHeader.biWidth;
    const bool bTopDown = lpbmi->bmiHeader.biHeight < 0;
    // DIB rows are padded to a multiple of 4 bytes: a width of 5 takes 8 bytes, and so does a
    // width of 8.
    const int nStride = (nWidth + 3) / 4 * 4;
    const auto* pBits = static_cast<const BYTE*>(lpvBits);
    const QRect dest(xDest, yDest, static_cast<int>(dwWidth), static_cast<int>(dwHeight));
    const QRegion target = Allowed().intersected(pSurface->rect()).intersected(dest);
    for (const QRect& rc : target) {
        for (int y = rc.top(); y <= rc.bottom(); ++y) {
            // The scan line of the DIB that lands on this row. A bottom-up DIB counts its source
            // rectangle and its scan lines from the bottom.
            const int k = y - yDest;
            const long nScan =
                bTopDown ? static_cast<long>(ySrc) + k : static_cast<long>(ySrc) + dwHeight - 1 - k;
            const long nLine = nScan - static_cast<long>(uStartScan);
            if (nLine < 0 || nLine >= static_cast<long>(cScanLines))
                continue;
            const BYTE* pSrc = pBits + nLine * nStride;
            auto* pRow = reinterpret_cast<QRgb*>(pSurface->scanLine(y));
            // Only the columns the DIB has.
            const int xFirst = std::max(rc.left(), xDest - xSrc);
            // DIB column 0 falls on xDest - xSrc. With xDest 10, xSrc 2 and a width of 5 the
            // columns span x 8 to 12, and the target, which starts at 10, narrows that to 10 to
            // 12. When nothing is left, xLast is below xFirst and the loop does not run.
            const int xLast = std::min(rc.right(), xDest - xSrc + nWidth - 1);
            const BYTE* pPixel = pSrc + (xSrc + xFirst - xDest);
            for (int x = xFirst; x <= xLast; ++x)
                pRow[x] = aColours[*pPixel++];
        }
    }
    Drawn(target);
    return static_cast<int>(cScanLines);
}

int GetDeviceCaps(HDC hDC, int nIndex) {
    const CDC* pDC = CDC::FromHandle(hDC);
    return pDC ? pDC->GetDeviceCaps(nIndex) : 0;
}

int SetDIBitsToDevice(HDC hDC, int xDest, int yDest, DWORD dwWidth, DWORD dwHeight, int xSrc,
                      int ySrc, UINT uStartScan, UINT cScanLines, const void* lpvBits,
                      const BITMAPINFO* lpbmi, UINT fuColorUse) {
    CDC* pDC = CDC::FromHandle(hDC);
    if (!pDC)
        return 0;
    return pDC->SetDIBits(xDest, yDest, dwWidth, dwHeight, xSrc, ySrc, uStartScan, cScanLines,
                          lpvBits, lpbmi, fuColorUse);
}
