// A device context: draws on a window's retained client surface with the pixel rules the
// sequencer's drawing code relies on:
// - Rectangle excludes the right and bottom edges; with the null pen it fills one pixel less to
//   the right and at the bottom.
// - InvertRect inverts every colour bit, so inverting twice restores.
// - Everything is trimmed by the clip region (and, in a paint, by the region being painted).
// - What a DC draws outside a paint stays on the surface and is shown at once.
// A DC made with CreateDC for the display draws nothing; it answers GetDeviceCaps.
//
// User-interface thread only.
#pragma once

#include "platform/windowing/GdiTypes.h"

#include <QRegion>

class CBrush;
class CGdiObject;
class CPalette;
class CPen;
class CRgn;
class CString;
class CWnd;
class QImage;

class CDC {
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // The output and attribute handles: both this DC while it exists, null otherwise.
    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;
    static CDC* FromHandle(HDC hDC);

    // A DC for the whole display ("DISPLAY"; the other arguments must be null). It draws nothing.
    BOOL CreateDC(const char* lpszDriverName, const char* lpszDeviceName, const char* lpszOutput,
                  const void* lpInitData);
    int GetDeviceCaps(int nIndex) const;

    // Each returns what it replaces; an object that is not created is not selected (null).
    CGdiObject* SelectStockObject(int nIndex);
    CGdiObject* SelectObject(CGdiObject* pObject);
    CBrush* SelectObject(CBrush* pBrush);
    CPen* SelectObject(CPen* pPen);
    // bForceBackground is accepted and has no effect: there is one palette for every window.
    CPalette* SelectPalette(CPalette* pPalette, BOOL bForceBackground);
    // How many entries were mapped: all of them on a palette display, none otherwise.
    UINT RealizePalette();

    // A copy of the region becomes the clip region; null removes it. Returns the new clip's kind.
    int SelectClipRgn(CRgn* pRgn);
    // The clip becomes the current clip (the whole surface when there is none) combined with the
    // region by nMode (RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY).
    int SelectClipRgn(CRgn* pRgn, int nMode);

    // Outline with the pen over (x1..x2-1, y1..y2-1), inside with the brush; with the null pen
    // the brush covers (x1..x2-2, y1..y2-2).
    BOOL Rectangle(int x1, int y1, int x2, int y2);
    BOOL Rectangle(const RECT* lpRect);
    // The ellipse inscribed in the rectangle, outlined and filled like Rectangle.
    BOOL Ellipse(int x1, int y1, int x2, int y2);
    // Fills the whole rectangle (right and bottom exclusive) with the brush.
    void FillRect(const RECT* lpRect, CBrush* pBrush);
    void InvertRect(const RECT* lpRect);

    // Writes the text in the DC's font, black, on white unless the background mode is
    // TRANSPARENT. DT_CENTER, DT_RIGHT, DT_VCENTER and DT_BOTTOM (with DT_SINGLELINE) place it;
    // it is clipped to the rectangle unless DT_NOCLIP. Returns the height of the text in pixels.
    int DrawText(const char* lpszString, int nCount, RECT* lpRect, UINT nFormat);
    int DrawText(const CString& str, RECT* lpRect, UINT nFormat);
    int SetBkMode(int nBkMode);

    // The colour of a surface pixel; CLR_INVALID outside the surface.
    static constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
    COLORREF GetPixel(int x, int y) const;

    // Copies DIB pixels to the surface; the body of SetDIBitsToDevice.
    int SetDIBits(int xDest, int yDest, DWORD dwWidth, DWORD dwHeight, int xSrc, int ySrc,
                  UINT uStartScan, UINT cScanLines, const void* lpvBits, const BITMAPINFO* lpbmi,
                  UINT fuColorUse);

protected:
    // Draws on the window's surface, limited to rgnSystem (client coordinates).
    void AttachWindow(CWnd* pWnd, const QRegion& rgnSystem);
    void Detach();
    CWnd* Window() const { return m_pWnd; }
    const QRegion& SystemRegion() const { return m_rgnSystem; }

private:
    QImage* Surface() const;
    // The pixels a drawing may touch: the system region less what the clip region excludes.
    const QRegion& Allowed() const { return m_rgnAllowed; }
    void UpdateAllowed();
    // The surface pixel value for a colour (the palette's nearest on a palette display).
    unsigned DeviceColor(COLORREF crColor) const;
    void Fill(const QRegion& region, COLORREF crColor);
    // Marks the drawn part for showing on screen.
    void Drawn(const QRegion& region);
    void DrawShape(const QRegion& outer, const QRegion& inner);

    CWnd* m_pWnd = nullptr;
    bool m_bDisplay = false;
    QRegion m_rgnSystem;
    bool m_bHasClip = false;
    QRegion m_rgnClip;
    QRegion m_rgnAllowed;
    CBrush* m_pBrush;
    CPen* m_pPen;
    CPalette* m_pPalette = nullptr;
    int m_nBkMode = 2; // OPAQUE
};

// The attribute DC's capabilities; RASTERCAPS has RC_PALETTE only on a palette display.
int GetDeviceCaps(HDC hDC, int nIndex);
// Draws an 8-bit DIB on the DC: the source rectangle (xSrc, ySrc, dwWidth, dwHeight), of which
// lpvBits holds scan lines uStartScan to uStartScan + cScanLines - 1, lands at (xDest, yDest).
// With DIB_PAL_COLORS the colour slots are 16-bit indices into the DC's palette. Returns the
// number of scan lines given, 0 for a DIB it cannot draw.
int SetDIBitsToDevice(HDC hDC, int xDest, int yDest, DWORD dwWidth, DWORD dwHeight, int xSrc,
                      int ySrc, UINT uStartScan, UINT cScanLines, const void* lpvBits,
                      const BITMAPINFO* lpbmi, UINT fuColorUse);
