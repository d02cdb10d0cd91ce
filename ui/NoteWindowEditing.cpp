// The note window's mouse editing: the drags of the left button with their previews, deletion
// with the right button and the cursor over the grid.
//
// Each released drag and each right-click delete is a step of the edit history it is given: the
// drag's cells are noted at the press (the note lifted) and at the release (the note placed), not
// on the moves between, whose previews leave the grid as it was.
//
// User-interface thread only. The loop edited may be the playing loop, whose step reads the
// cells on its clock's thread: every cell written here is a single atomic store (PutCell, TakeCell,
// RestoreBackup), so the step plays either the old or the new cell. A note
// the step starts counts down to its own note-off, so a preview placed and taken back, a note
// lifted or deleted, never leaves a note sounding.
#include "core/EditHistory.h"
#include "core/Loop.h"
#include "skin/SkinPainter.h"
#include "ui/LoopView.h"
#include "ui/NoteWindow.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <utility>

namespace {

// A velocity drag moves in whole shades (CNoteWindow::kVelocityStep), one a row.
constexpr int kMinVelocityLevel = 1;
constexpr int kMaxVelocityLevel = 10;
constexpr int kVelocityByteMask = 0xFF;
// The cursor over empty cells and outside the loop: a cross-hair, with its hot spot in the
// picture's text.
constexpr const char* kCrossHairCursor = ":/cursor/130";

const QCursor& CrossHair() {
    static const QCursor s_cursor = [] {
        const QImage image(QString::fromLatin1(kCrossHairCursor));
        if (image.isNull())
            return QCursor(Qt::CrossCursor);
        return QCursor(QPixmap::fromImage(image), image.text(QStringLiteral("HotSpotX")).toInt(),
                       image.text(QStringLiteral("HotSpotY")).toInt());
    }();
    return s_cursor;
}

} // namespace

void CNoteWindow::OnLButtonDown(Qt::KeyboardModifiers modifiers, QPoint point) {
    setFocus(Qt::MouseFocusReason);
    CLoopView* pView = ShownView();
    if (m_nDragMode != kNoDrag || !pView)
        return;
    int nRow = 0;
    if (!pView->PointToCell(point.x(), point.y(), m_nDownStep, nRow))
        return;
    StartDrag(*pView, point, nRow, modifiers.testFlag(Qt::ControlModifier));
    pView->RepaintAll();
    ShowDragUpdate(*pView, point);
}

void CNoteWindow::StartDrag(const CLoopView& view, QPoint point, int nRow, bool bControl) {
    CLoop& loop = view.Loop();
    m_nDragStepCount = loop.StepCount();
    if (m_pHistory)
        m_pHistory->OpenCellEdit(loop);
    int nStart = 0;
    const bool bOnNote = view.FindNoteAt(point.x(), point.y(), nStart, nRow);
    if (bOnNote && bControl) {
        // The note stays in the grid; only its velocity changes.
        m_nDragRow = nRow;
        m_nDragStep = nStart;
        m_nDragMode = kVelocityDrag;
    } else if (bOnNote) {
        const bool bOnEnd = view.IsOnNoteEnd(point.x(), point.y());
        NoteEditedCell(nStart, nRow);
        m_cellDrag = loop.TakeCell(nStart, nRow);
        m_nDragRow = nRow;
        m_nDragStep = nStart;
        m_nDragMode = bOnEnd ? kSizeDrag : kMoveDrag;
    } else {
        // A new note, from the pressed cell; its length comes with the release.
        m_cellDrag = MakeCell(0, m_nNewVelocity & kVelocityByteMask);
        m_nDragRow = nRow;
        m_nDragStep = m_nDownStep;
        m_nDragMode = kSizeDrag;
    }
}

void CNoteWindow::OnMouseMove(Qt::KeyboardModifiers modifiers, QPoint point) {
    CLoopView* pView = ShownView();
    if (!pView)
        return;
    if (m_nDragMode == kNoDrag)
        SetHoverCursor(*pView, point, modifiers.testFlag(Qt::ControlModifier));
    else if (DragStillFits(pView->Loop()))
        ShowDragUpdate(*pView, point);
}

void CNoteWindow::ShowDragUpdate(CLoopView& view, QPoint point) {
    const int nRow = DragRow(view, point);
    // The edit goes from the row it was shown in and shows in the row it lands in now.
    if (nRow != m_nLastRow)
        view.RepaintRow(m_nLastRow);
    m_ptDrag = point;
    view.RepaintRow(nRow);
    m_nLastRow = nRow;
}

int CNoteWindow::DragRow(const CLoopView& view, QPoint point) const {
    if (m_nDragMode != kMoveDrag)
        return m_nDragRow;
    int nStep = 0;
    int nRow = 0;
    view.PointToCell(point.x(), point.y(), nStep, nRow);
    int nStart = nStep + (m_nDragStep - m_nDownStep);
    view.Loop().ClampCell(nStart, nRow);
    return nRow;
}

void CNoteWindow::PaintWithDragShown(CLoopView& view, CSkinPainter& painter, const QRect& rcDirty) {
    CLoop& loop = view.Loop();
    loop.SaveBackup();
    PlaceDrag(view, m_ptDrag);
    view.PaintRows(painter, rcDirty);
    loop.RestoreBackup();
}

void CNoteWindow::OnLButtonUp(QPoint point) {
    if (m_nDragMode == kNoDrag)
        return;
    CLoopView* pView = ShownView();
    if (pView && DragStillFits(pView->Loop())) {
        m_bPlacingRelease = true;
        const int nRow = PlaceDrag(*pView, point);
        m_bPlacingRelease = false;
        pView->RepaintRow(m_nLastRow);
        pView->RepaintRow(nRow);
        m_nLastRow = nRow;
    }
    m_nDragMode = kNoDrag;
    if (m_pHistory)
        m_pHistory->CloseCellEdit();
    if (pView)
        pView->Loop().FreeSpareBackup();
}

void CNoteWindow::NoteEditedCell(int nStep, int nRow) {
    if (m_pHistory)
        m_pHistory->NoteCell(nStep, nRow);
}

void CNoteWindow::PutDragCell(CLoop& loop, int nStep, int nRow, CELL cell) {
    if (m_bPlacingRelease)
        NoteEditedCell(nStep, nRow);
    loop.PutCell(nStep, nRow, cell);
}

int CNoteWindow::PlaceDrag(CLoopView& view, QPoint point) {
    CLoop& loop = view.Loop();
    int nStep = 0;
    int nRow = 0;
    // Outside the loop too: each mode brings the point into it.
    view.PointToCell(point.x(), point.y(), nStep, nRow);
    switch (m_nDragMode) {
    case kMoveDrag:
        return PlaceMovedNote(loop, nStep, nRow);
    case kSizeDrag:
        return PlaceSizedNote(loop, nStep);
    case kVelocityDrag:
        return PlaceVelocity(loop, nRow);
    default:
        return m_nDragRow;
    }
}

int CNoteWindow::PlaceMovedNote(CLoop& loop, int nStep, int nRow) {
    // The pointer keeps its offset within the note, and the whole note stays inside the loop.
    const int nLength = CellLength(m_cellDrag);
    int nStart = nStep + (m_nDragStep - m_nDownStep);
    loop.ClampCell(nStart, nRow);
    int nEnd = nStart + nLength - 1;
    loop.ClampCell(nEnd, nRow);
    nStart = nEnd - nLength + 1;
    PutDragCell(loop, nStart, nRow, m_cellDrag);
    return nRow;
}

int CNoteWindow::PlaceSizedNote(CLoop& loop, int nStep) {
    // The note runs from its start up to, not including, the pointer's step: at least one step,
    // ending on the loop's last step at the latest, and no longer than a length byte holds.
    const int nSpan = std::max(1, nStep - m_nDragStep);
    int nEnd = m_nDragStep + nSpan - 1;
    int nScratchRow = m_nDragRow;
    loop.ClampCell(nEnd, nScratchRow);
    const int nLength = std::min(nEnd - m_nDragStep + 1, kMaxNoteLength);
    m_cellDrag = MakeCell(nLength, CellVelocity(m_cellDrag));
    PutDragCell(loop, m_nDragStep, m_nDragRow, m_cellDrag);
    return m_nDragRow;
}

int CNoteWindow::PlaceVelocity(CLoop& loop, int nRow) {
    const CELL cell = std::as_const(loop).CellAt(m_nDragStep, m_nDragRow);
    // A note deleted under the drag (the right button) stays deleted: a velocity alone in an
    // empty cell would be a note-on that nothing switches off.
    if (CellLength(cell) == 0)
        return m_nDragRow;
    const int nLevel = std::clamp(CellVelocity(cell) / kVelocityStep + (nRow - m_nDragRow),
                                  kMinVelocityLevel, kMaxVelocityLevel);
    PutDragCell(loop, m_nDragStep, m_nDragRow, MakeCell(CellLength(cell), nLevel * kVelocityStep));
    return m_nDragRow;
}

bool CNoteWindow::DragStillFits(const CLoop& loop) const {
    return loop.StepCount() == m_nDragStepCount;
}

void CNoteWindow::OnRButtonUp(QPoint point) {
    CLoopView* pView = ShownView();
    if (!pView)
        return;
    int nStep = 0;
    int nRow = 0;
    if (pView->FindNoteAt(point.x(), point.y(), nStep, nRow)) {
        CLoop& loop = pView->Loop();
        const CELL before = loop.TakeCell(nStep, nRow);
        if (m_pHistory)
            m_pHistory->RecordCell(loop, nStep, nRow, before);
    }
    pView->RepaintAll();
}

void CNoteWindow::SetHoverCursor(const CLoopView& view, QPoint point, bool bControl) {
    int nStep = 0;
    int nRow = 0;
    if (!view.FindNoteAt(point.x(), point.y(), nStep, nRow))
        setCursor(CrossHair());
    else if (bControl)
        setCursor(Qt::SizeVerCursor);
    else if (view.IsOnNoteEnd(point.x(), point.y()))
        setCursor(Qt::SizeHorCursor);
    else
        setCursor(Qt::ArrowCursor);
}
