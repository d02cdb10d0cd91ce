// Painting the main window: the resting skin, the selected velocity button and the hot-spot being
// pressed from the pressed skin, the program and tempo numbers (the tempo followed while it is
// another's, MainWndSync.cpp), the loop display (MainWndLayers.cpp), the settings button inverted
// for input heard, the focused hot-spot's frame, the keyboard strip beside the note window and the
// mark of recording (MainWndRecording.cpp). The note editor and its scroll bars paint themselves
// over the grid area.
#include "ui/MainWnd.h"

#include "skin/SkinBitmap.h"
#include "skin/SkinPainter.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

// What the resting skin does not paint: the keyboard strip, the note editor and its scroll bars.
constexpr int kGridAreaLeft = 9;
constexpr int kGridAreaTop = 98;
constexpr int kGridAreaRight = 502;
constexpr int kGridAreaBottom = 303;
constexpr int kScrollCornerRight = 503;
// Where nothing else paints in the grid area (between the scroll bars' ends), as a window starts.
constexpr QRgb kUnpainted = 0xFFFFFF;
constexpr QRgb kStripBelowNote0 = 0x808080;

// The strip's place in the client area (pixels); its bottom is the note window's.
constexpr int kStripLeft = 9;
constexpr int kStripTop = 98;
constexpr int kStripRight = 33; // exclusive
// The Keyboard skin holds one band per note, note 127 at the top: drawn at this y for top note
// 0, and one band lower for every note above it, the band of note n is level with row n.
constexpr int kKeyboardYForNote0 = kStripTop - (kNotes - 1) * kRowHeight;

// The focused hot-spot's frame: one pixel inside its rectangle, inverted.
QRegion FrameOf(const QRect& rc) {
    return QRegion(rc).subtracted(QRegion(rc.adjusted(1, 1, -1, -1)));
}

} // namespace

QRect CMainWnd::StripRect() const {
    return EdgeRect(kStripLeft, kStripTop, kStripRight, m_wndNotes.geometry().bottom() + 1);
}

void CMainWnd::paintEvent(QPaintEvent* pEvent) {
    QPainter qp(this);
    CSkinPainter painter(qp);
    PaintPanel(painter);
    (void)pEvent;
}

void CMainWnd::PaintPanel(CSkinPainter& painter) {
    const QRect rcAll = rect();
    const QRegion selection(m_rcHot[kFirstVelocityHotSpot + m_nVelocityButton]);
    QRegion grid(EdgeRect(kGridAreaLeft, kGridAreaTop, kGridAreaRight, kGridAreaBottom));
    // Two corners of the grid area belong to the resting skin: the strip under the keyboard,
    // left of the horizontal scroll bar, and the square between the two scroll bars.
    const QRect rcNotes = m_wndNotes.geometry();
    const QRect rcVScroll = m_wndVScroll.geometry();
    grid -= EdgeRect(kStripLeft, rcNotes.bottom() + 1, kStripRight, kGridAreaBottom);
    grid -=
        EdgeRect(rcVScroll.left(), rcVScroll.bottom() + 2, kScrollCornerRight, kGridAreaBottom + 1);

    painter.SetClip(selection);
    painter.DrawSkin(*m_pPressedScreen, 0, 0);
    painter.SetClip(QRegion(rcAll).subtracted(selection).subtracted(grid));
    painter.DrawSkin(*m_pMainScreen, 0, 0);
    painter.ClearClip();
    painter.Fill(grid, kUnpainted);
    // A button the displays reach into (program up, tempo up) shows its pressed look under a
    // display redrawn since the press began, over one that was not.
    const bool bPressed = m_nPressed >= 0 && m_bPressedInside;
    if (bPressed && m_bDisplayOverPress)
        PaintPressed(painter);
    PaintDisplay(painter, kProgramNumberRect, NumberText(m_sequencer.Program()));
    PaintDisplay(painter, kTempoNumberRect, TempoText());
    PaintLoopDisplay(painter);
    PaintRecordMark(painter);
    if (bPressed && !m_bDisplayOverPress)
        PaintPressed(painter);
    PaintKeyboardStrip(painter);
    if (m_bActivityShown)
        painter.Invert(m_rcHot[kMidiSettings]);
    if (m_nFocusHotSpot >= 0 && hasFocus())
        for (const QRect& rc : FrameOf(m_rcHot[m_nFocusHotSpot]))
            painter.Invert(rc);
}

void CMainWnd::PaintPressed(CSkinPainter& painter) {
    painter.SetClip(m_rcHot[m_nPressed]);
    painter.DrawSkin(*m_pPressedScreen, 0, 0);
    painter.ClearClip();
}

// The resting skin wipes the display's rectangle and nothing else, and the number goes on it.
void CMainWnd::PaintDisplay(CSkinPainter& painter, const SkinRect& rcNumber,
                            const std::string& strValue) {
    const QRect rc = EdgeRect(rcNumber);
    painter.SetClip(rc);
    painter.DrawSkin(*m_pMainScreen, 0, 0);
    painter.ClearClip();
    painter.DrawNumber(QString::fromStdString(strValue), rc);
}

std::string CMainWnd::NumberText(int nValue) {
    return std::to_string(nValue);
}

void CMainWnd::DrawProgram() {
    update(EdgeRect(kProgramNumberRect));
}

void CMainWnd::DrawTempo() {
    update(EdgeRect(kTempoNumberRect));
}

void CMainWnd::DrawKeyboardStrip(int nTopNote) {
    m_nStripTopNote = nTopNote;
    update(StripRect());
}

void CMainWnd::PaintKeyboardStrip(CSkinPainter& painter) {
    const int nTopNote = m_nStripTopNote;
    const QRect rcStrip = StripRect();
    const int nBottom = rcStrip.bottom() + 1;
    painter.SetClip(rcStrip);
    // Below note 0's band, which only shows when the view is at its lowest, the strip is grey.
    if (nTopNote - nBottom / kRowHeight <= 0)
        painter.Rectangle(kStripLeft, nBottom - kRowHeight, kStripRight + 1, nBottom + 1,
                          std::nullopt, kStripBelowNote0);
    if (nTopNote != -1)
        painter.DrawSkin(*m_pKeyboard, kStripLeft, nTopNote * kRowHeight + kKeyboardYForNote0);
    painter.ClearClip();
}
