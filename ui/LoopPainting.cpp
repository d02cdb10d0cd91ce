// Painting a loop's rows into the note window, in its paint event. Each row covers its own
// 12-pixel band; only the rows and steps that meet the part being painted are drawn.
//
// User-interface thread only. The cells are read without a lock while the step may be reading
// them too; the rows themselves only change on this thread.
#include "ui/LoopView.h"

#include "core/Loop.h"
#include "skin/SkinPainter.h"

#include <algorithm>
#include <span>

namespace {

constexpr int kVelocityBrushes = 10;
constexpr int kVelocityPerBrush = 12;
constexpr int kShadeStep = 25; // red and green fall by this much from one brush to the next
constexpr int kFullIntensity = 255;

constexpr QRgb kBlack = 0x000000;
constexpr QRgb kWhite = 0xFFFFFF;
constexpr QRgb kGrey = 0x808080;

// The lines of a row band, counted from its top (pixels).
constexpr int kNoteTop = 2;
constexpr int kNoteBottom = 10; // exclusive
constexpr int kSeparatorLine = 11;
constexpr int kBeatLineWidth = 2; // a fill with no outline of 2 covers one pixel

// The brush of a velocity: one for each twelve, the editor's velocities 12 to 120 taking them in
// order. Song files can bring velocities the editor never makes (0 to 254); they take the
// nearest of the ten.
int BrushIndex(int nVelocity) {
    return std::clamp(nVelocity / kVelocityPerBrush - 1, 0, kVelocityBrushes - 1);
}

// From white (brush 0) to a strong blue (brush 9): louder notes are darker.
QRgb VelocityColour(int nVelocity) {
    const int nLevel = kFullIntensity - kShadeStep * BrushIndex(nVelocity);
    return qRgb(nLevel, nLevel, kFullIntensity) & kWhite;
}

} // namespace

void CLoopView::PaintRows(CSkinPainter& painter, const QRect& rcDirty) {
    // The last row may lie partly or wholly below the window.
    const int nRows = m_pHost->ViewHeight() / kRowHeight + 1;
    for (int nRow = m_nTopNote; nRow > m_nTopNote - nRows; --nRow) {
        const int y = (m_nTopNote - nRow) * kRowHeight;
        if (y < rcDirty.bottom() + 1 && y + kRowHeight > rcDirty.top())
            PaintRow(painter, nRow, rcDirty);
    }
    if (m_nCursorStep != -1)
        painter.Invert(CursorRect(m_nCursorStep));
}

void CLoopView::PaintRow(CSkinPainter& painter, int nRow, const QRect& rcDirty) {
    const int nWidth = m_pHost->ViewWidth();
    const int y = (m_nTopNote - nRow) * kRowHeight;
    // Below note 0 (and, were it ever asked, above note 127) there are no cells: a grey band.
    if (nRow < 0 || nRow >= kNotes) {
        painter.Rectangle(0, y, nWidth, y + kRowHeight, std::nullopt, kGrey);
        return;
    }

    // The steps that meet the part painted, the last one possibly in part.
    const int nFirstShown = m_nLeftStep + std::max(0, rcDirty.left()) / kStepWidth;
    const int nVisible = nWidth / kStepWidth + 1;
    const int nLastShown =
        std::min(m_nLeftStep + nVisible, m_nLeftStep + rcDirty.right() / kStepWidth + 1);

    // The band first: the notes and markers then cover exactly their own pixels, each over what
    // came before it.
    const int xEnd = (m_pLoop->StepCount() - m_nLeftStep) * kStepWidth;
    painter.Rectangle(0, y, xEnd + 1, y + kRowHeight, std::nullopt, kWhite);
    painter.Rectangle(xEnd, y, nWidth, y + kRowHeight, std::nullopt, kGrey);
    painter.Rectangle(0, y + kSeparatorLine, nWidth, y + kSeparatorLine + 2, std::nullopt, kGrey);
    // A line at the start of every beat, beyond the loop's end too.
    const int nFirstBeat = (nFirstShown + kStepsPerBeat - 1) / kStepsPerBeat * kStepsPerBeat;
    for (int s = nFirstBeat; s < nLastShown; s += kStepsPerBeat) {
        const int xBeat = (s - m_nLeftStep) * kStepWidth;
        painter.Rectangle(xBeat, y, xBeat + kBeatLineWidth, y + kRowHeight, std::nullopt, kGrey);
    }

    // No note is longer than a length byte holds, so nothing that starts further left can reach
    // into the part painted: the cost of a row stays with that part, whatever the loop's length.
    const int nEnd = std::min(m_pLoop->StepCount(), nLastShown);
    const std::span<const CELL> row = m_pLoop->RowCells(nRow);
    for (int i = std::max(0, nFirstShown - kMaxNoteLength); i < nEnd; ++i) {
        const CELL cell = row[i];
        if (cell == 0)
            continue;
        const int nLength = CellLength(cell);
        const int nVelocity = CellVelocity(cell);
        const int x = (i - m_nLeftStep) * kStepWidth;
        if (nLength != 0 && i + nLength > nFirstShown) {
            painter.Rectangle(x, y + kNoteTop, x + kStepWidth * nLength, y + kNoteBottom, kBlack,
                              VelocityColour(nVelocity));
        } else if (nLength == 0 && i >= nFirstShown) {
            const QRgb fill = nVelocity == kNoteOffVelocity ? kWhite : VelocityColour(nVelocity);
            painter.Ellipse(x, y + kNoteTop, x + kStepWidth, y + kNoteBottom, kBlack, fill);
        }
    }
}
