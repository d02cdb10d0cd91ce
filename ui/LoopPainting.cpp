// Painting a loop's rows into the note window. Rows are drawn straight into the window, whole,
// without an off-screen buffer; each row covers its own 12-pixel band.
//
// User-interface thread only. The cells are read without a lock while the step may be reading
// them too; the rows themselves only change on this thread.
#include "ui/LoopView.h"

#include "core/Loop.h"
#include "platform/windowing/Brush.h"
#include "platform/windowing/DC.h"
#include "platform/windowing/Pen.h"
#include "platform/windowing/Rgn.h"
#include "platform/windowing/StockObjects.h"

#include <algorithm>
#include <array>
#include <span>

namespace {

constexpr int kVelocityBrushes = 10;
constexpr int kVelocityPerBrush = 12;
constexpr int kShadeStep = 25; // red and green fall by this much from one brush to the next
constexpr int kFullIntensity = 255;

// The lines of a row band, counted from its top (pixels).
constexpr int kNoteTop = 2;
constexpr int kNoteBottom = 10; // exclusive
constexpr int kSeparatorLine = 11;
constexpr int kBeatLineWidth = 2; // a null-pen fill of 2 covers one pixel

// The notes region starts as one pixel that lies outside any client area.
constexpr int kOutsidePixel = 1000;

// The brush of a velocity: one for each twelve, the editor's velocities 12 to 120 taking them in
// order. Song files can bring velocities the editor never makes (0 to 254); they take the
// nearest of the ten.
int BrushIndex(int nVelocity) {
    return std::clamp(nVelocity / kVelocityPerBrush - 1, 0, kVelocityBrushes - 1);
}

// From white (brush 0) to a strong blue (brush 9): louder notes are darker.
COLORREF BrushColour(int k) {
    const int nLevel = kFullIntensity - kShadeStep * k;
    return RGB(nLevel, nLevel, kFullIntensity);
}

class CVelocityBrushes {
public:
    CVelocityBrushes() {
        for (int k = 0; k < kVelocityBrushes; ++k)
            m_brushes[k].CreateSolidBrush(BrushColour(k));
    }
    CBrush& For(int nVelocity) { return m_brushes[BrushIndex(nVelocity)]; }
    CBrush& First() { return m_brushes[0]; }

private:
    std::array<CBrush, kVelocityBrushes> m_brushes;
};

void AddToRegion(CRgn& rgnNotes, const CRgn& rgnShape) {
    rgnNotes.CombineRgn(&rgnNotes, &rgnShape, RGN_OR);
}

} // namespace

void CLoopView::PaintRows(CDC* pDC) {
    // The last row may lie partly or wholly below the window.
    const int nRows = m_pHost->ViewHeight() / kRowHeight + 1;
    for (int nRow = m_nTopNote; nRow > m_nTopNote - nRows; --nRow)
        PaintRow(pDC, nRow);
}

void CLoopView::PaintRow(CDC* pDC, int nRow) {
    HideCursor(pDC);
    const int nWidth = m_pHost->ViewWidth();
    const int y = (m_nTopNote - nRow) * kRowHeight;
    // Below note 0 (and, were it ever asked, above note 127) there are no cells: a grey band.
    if (nRow < 0 || nRow >= kNotes) {
        pDC->SelectStockObject(GRAY_BRUSH);
        pDC->SelectStockObject(NULL_PEN);
        pDC->Rectangle(0, y, nWidth, y + kRowHeight);
        return;
    }

    CVelocityBrushes brushes;
    CPen* pOldPen = static_cast<CPen*>(pDC->SelectStockObject(BLACK_PEN));
    CBrush* pOldBrush = pDC->SelectObject(&brushes.First());
    CRgn rgnNotes;
    rgnNotes.CreateRectRgn(kOutsidePixel, kOutsidePixel, kOutsidePixel + 1, kOutsidePixel + 1);

    // Steps that can show, the last one possibly in part.
    const int nVisible = nWidth / kStepWidth + 1;
    const int nEnd = std::min(m_pLoop->StepCount(), m_nLeftStep + nVisible);
    // No note is longer than a length byte holds, so nothing that starts further left can reach
    // into the view: the cost of a row stays with the visible part, whatever the loop's length.
    const std::span<const CELL> row = m_pLoop->RowCells(nRow);
    for (int i = std::max(0, m_nLeftStep - kMaxNoteLength); i < nEnd; ++i) {
        const CELL cell = row[i];
        if (cell == 0)
            continue;
        const int nLength = CellLength(cell);
        const int nVelocity = CellVelocity(cell);
        const int x = (i - m_nLeftStep) * kStepWidth;
        if (nLength != 0 && i + nLength > m_nLeftStep) {
            pDC->SelectObject(&brushes.For(nVelocity));
            pDC->Rectangle(x, y + kNoteTop, x + kStepWidth * nLength, y + kNoteBottom);
            CRgn rgnNote;
            rgnNote.CreateRectRgn(x, y + kNoteTop, x + kStepWidth * nLength, y + kNoteBottom);
            AddToRegion(rgnNotes, rgnNote);
        } else if (nLength == 0 && i >= m_nLeftStep) {
            if (nVelocity == kNoteOffVelocity)
                pDC->SelectStockObject(WHITE_BRUSH);
            else
                pDC->SelectObject(&brushes.For(nVelocity));
            pDC->Ellipse(x, y + kNoteTop, x + kStepWidth, y + kNoteBottom);
            CRgn rgnMarker;
            rgnMarker.CreateEllipticRgn(x, y + kNoteTop, x + kStepWidth, y + kNoteBottom);
            AddToRegion(rgnNotes, rgnMarker);
        }
    }

    // Nothing from here on touches a note or a marker.
    pDC->SelectClipRgn(&rgnNotes, RGN_DIFF);
    pDC->SelectStockObject(WHITE_BRUSH);
    pDC->SelectStockObject(NULL_PEN);
    const int xEnd = (m_pLoop->StepCount() - m_nLeftStep) * kStepWidth;
    pDC->Rectangle(0, y, xEnd + 1, y + kRowHeight);
    pDC->SelectStockObject(GRAY_BRUSH);
    pDC->Rectangle(xEnd, y, nWidth, y + kRowHeight);
    pDC->Rectangle(0, y + kSeparatorLine, nWidth, y + kSeparatorLine + 2);
    // A line at the start of every beat, beyond the loop's end too.
    const int nFirstBeat = (m_nLeftStep + kStepsPerBeat - 1) / kStepsPerBeat * kStepsPerBeat;
    for (int s = nFirstBeat; s < m_nLeftStep + nVisible; s += kStepsPerBeat) {
        const int xBeat = (s - m_nLeftStep) * kStepWidth;
        pDC->Rectangle(xBeat, y, xBeat + kBeatLineWidth, y + kRowHeight);
    }

    pDC->SelectObject(pOldPen);
    pDC->SelectObject(pOldBrush);
    pDC->SelectClipRgn(nullptr);
}
