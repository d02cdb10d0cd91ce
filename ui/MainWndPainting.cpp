// Painting the main window: the resting skin, the selected velocity button from the pressed
// skin, the program and tempo numbers (the tempo followed while it is another's, MainWndSync.cpp),
// and the keyboard strip beside the note window. The note editor and its scroll bars paint
// themselves; the grid area is left to them.
#include "ui/MainWnd.h"

#include "platform/system/CString.h"
#include "platform/windowing/ClientDC.h"
#include "platform/windowing/Rgn.h"
#include "platform/windowing/StockObjects.h"
#include "skin/GlobalPalette.h"
#include "skin/PalettePaintDC.h"
#include "skin/SkinBitmap.h"

namespace {

// What the resting skin does not paint: the keyboard strip, the note editor and its scroll bars.
constexpr RECT kGridArea{9, 98, 502, 303};
constexpr int kScrollCornerRight = 503;
constexpr int kGridAreaBottom = 303;

// The strip's place in the client area (pixels); its bottom is the note window's.
constexpr int kStripLeft = 9;
constexpr int kStripTop = 98;
constexpr int kStripRight = 33; // exclusive
// The Keyboard skin holds one band per note, note 127 at the top: drawn at this y for top note
// 0, and one band lower for every note above it, the band of note n is level with row n.
constexpr int kKeyboardYForNote0 = kStripTop - (kNotes - 1) * kRowHeight;

RECT ToRect(const SkinRect& rc) {
    return RECT{rc.l, rc.t, rc.r, rc.b};
}

// A child's window rectangle in the main window's client coordinates.
RECT ChildRect(const CWnd& parent, const CWnd& child) {
    RECT rc;
    child.GetWindowRect(&rc);
    parent.ScreenToClient(&rc);
    return rc;
}

} // namespace

void CMainWnd::OnPaint() {
    CPalettePaintDC dc(this);

    CRgn selection;
    selection.CreateRectRgnIndirect(&m_rcHot[kFirstVelocityHotSpot + m_nVelocityButton]);
    CRgn grid;
    grid.CreateRectRgnIndirect(&kGridArea);
    // Two corners of the grid area belong to the resting skin: the strip under the keyboard,
    // left of the horizontal scroll bar, and the square between the two scroll bars.
    const RECT rcNotes = ChildRect(*this, m_wndNotes);
    const RECT rcVScroll = ChildRect(*this, m_wndVScroll);
    CRgn corner;
    corner.CreateRectRgn(kStripLeft, rcNotes.bottom, kStripRight, kGridAreaBottom);
    grid.CombineRgn(&grid, &corner, RGN_DIFF);
    corner.CreateRectRgn(rcVScroll.left, rcVScroll.bottom + 1, kScrollCornerRight,
                         kGridAreaBottom + 1);
    grid.CombineRgn(&grid, &corner, RGN_DIFF);

    dc.SelectClipRgn(&selection);
    m_pPressedScreen->Draw(&dc, 0, 0);
    dc.SelectClipRgn(nullptr);

    dc.SelectClipRgn(&selection, RGN_DIFF);
    dc.SelectClipRgn(&grid, RGN_DIFF);
    m_pMainScreen->Draw(&dc, 0, 0);

    dc.SetBkMode(TRANSPARENT);
    DrawNumber(dc, kProgramNumberRect, NumberText(m_sequencer.Program()));
    DrawNumber(dc, kTempoNumberRect, TempoText());

    // Last, through its own client DC: the paint's clip does not apply to it.
    DrawKeyboardStrip(m_nStripTopNote);
    dc.SelectClipRgn(nullptr);
}

CString CMainWnd::NumberText(int nValue) {
    CString strValue;
    strValue.Format("%i", nValue);
    return strValue;
}

void CMainWnd::DrawNumber(CDC& dc, const SkinRect& rcNumber, const CString& strValue) {
    RECT rc = ToRect(rcNumber);
    dc.DrawText(strValue, &rc, DT_CENTER);
}

// Redraws one number display alone, at once: the resting skin wipes the old number inside the
// display's rectangle and nowhere else.
void CMainWnd::DrawDisplay(const SkinRect& rcNumber, const CString& strValue) {
    CClientDC dc(this);
    if (g_pGlobalPalette)
        g_pGlobalPalette->SelectInto(&dc);
    const RECT rc = ToRect(rcNumber);
    CRgn clip;
    clip.CreateRectRgnIndirect(&rc);
    dc.SelectClipRgn(&clip);
    m_pMainScreen->Draw(&dc, 0, 0);
    dc.SetBkMode(TRANSPARENT);
    DrawNumber(dc, rcNumber, strValue);
}

void CMainWnd::DrawProgram() {
    DrawDisplay(kProgramNumberRect, NumberText(m_sequencer.Program()));
}

void CMainWnd::DrawTempo() {
    DrawDisplay(kTempoNumberRect, TempoText());
}

void CMainWnd::DrawKeyboardStrip(int nTopNote) {
    m_nStripTopNote = nTopNote;
    if (!m_hWnd || !m_wndNotes.GetSafeHwnd())
        return;
    const int nBottom = ChildRect(*this, m_wndNotes).bottom;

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
