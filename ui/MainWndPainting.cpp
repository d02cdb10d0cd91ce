// Painting the main window: the skins, and the keyboard strip beside the note window.
#include "ui/MainWnd.h"

#include "platform/windowing/ClientDC.h"
#include "platform/windowing/Rgn.h"
#include "platform/windowing/StockObjects.h"
#include "skin/GlobalPalette.h"
#include "skin/PalettePaintDC.h"
#include "skin/SkinBitmap.h"

namespace {

// The strip's place in the client area (pixels); its bottom is the note window's.
constexpr int kStripLeft = 9;
constexpr int kStripTop = 98;
constexpr int kStripRight = 33; // exclusive
// The Keyboard skin holds one band per note, note 127 at the top: drawn at this y for top note
// 0, and one band lower for every note above it, the band of note n is level with row n.
constexpr int kKeyboardYForNote0 = kStripTop - (kNotes - 1) * kRowHeight;

} // namespace

void CMainWnd::OnPaint() {
    CPalettePaintDC dc(this);
    m_pMainScreen->Draw(&dc, 0, 0);
    // Last, through its own client DC: the paint's clip does not apply to it.
    DrawKeyboardStrip(m_nStripTopNote);
}

void CMainWnd::DrawKeyboardStrip(int nTopNote) {
    m_nStripTopNote = nTopNote;
    if (!m_hWnd || !m_wndNotes.GetSafeHwnd())
        return;
    RECT rcNotes;
    m_wndNotes.GetWindowRect(&rcNotes);
    ScreenToClient(&rcNotes);
    const int nBottom = rcNotes.bottom;

    CClientDC dc(this);
    if (g_pGlobalPalette)
        g_pGlobalPalette->SelectInto(&dc);
    CRgn rgnStrip;
    rgnStrip.CreateRectRgn(kStripLeft, kStripTop, kStripRight, nBottom);
    dc.SelectClipRgn(&rgnStrip);
    // Below note 0's band, which only shows when the view is at its lowest, the strip is grey.
    if (nTopNote - nBottom / kRowHeight <= 0) {
        dc.SelectStockObject(GRAY_BRUSH);
        dc.SelectStockObject(NULL_PEN);
        dc.Rectangle(kStripLeft, nBottom - kRowHeight, kStripRight + 1, nBottom + 1);
    }
    if (m_nStripTopNote != -1)
        m_pKeyboard->Draw(&dc, kStripLeft, nTopNote * kRowHeight + kKeyboardYForNote0);
    dc.SelectClipRgn(nullptr);
}
