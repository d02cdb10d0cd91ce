/*
 * Turns Qt's events into the window's own mouse handlers and paints the shown loop. The loop is
 * looked up through callbacks at each use, and every use copes with there being none. A paint goes
 * in a fixed order: the plain fill, the view's rows, with a drag's edit in them if one is under
 * way, then the cue lines and the tag on top.
 */
#include "ui/NoteWindow.h"

#include "core/Loop.h"
#include "skin/SkinPainter.h"
#include "ui/LoopView.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <utility>

namespace {
// What shows where no row paints: the last pixel column, and below the last row.
constexpr QRgb kUnpainted = 0xFFFFFF;
// A cue's line: two pixels wide, dashes of 4 pixels 4 apart, inverting what they cross.
constexpr int kCueWidth = 2;
constexpr int kDash = 4;
// The tag: the displays' glass in their dark bezel, a pixel of room around the text.
constexpr QRgb kTagGlass = 0xBAD47C;
constexpr QRgb kTagBezel = 0x0A0B0E;
constexpr int kTagPadding = 2;
constexpr int kTagHeight = 15;
} // namespace

CNoteWindow::CNoteWindow(QWidget* pParent) : QWidget(pParent) {
    setObjectName(QString::number(kControlId));
    // The rows cover every pixel they paint; nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The cursor follows what a press would do, button held or not.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

CNoteWindow::~CNoteWindow() = default;

// The callbacks are kept, not their answers, so a change of loop needs no new call. No repaint is
// requested here.
void CNoteWindow::SetShownLoop(std::function<CLoopView*()> shownView,
                               std::function<const CLoop*()> playingLoop) {
    m_shownView = std::move(shownView);
    m_playingLoop = std::move(playingLoop);
}

CLoopView* CNoteWindow::ShownView() const {
    return m_shownView ? m_shownView() : nullptr;
}

void CNoteWindow::paintEvent(QPaintEvent* pEvent) {
    QPainter qp(this);
    CSkinPainter painter(qp);
    const QRect rcDirty = pEvent->rect();
    // Qt erases nothing for an opaque widget, so this fill must come first, even when there is no
    // view to paint.
    painter.Fill(QRegion(rcDirty), kUnpainted);
    CLoopView* pView = ShownView();
    if (!pView)
        return;
    // If the loop's length has changed since the press, the rows are painted as they stand,
    // without the drag.
    if (m_nDragMode != kNoDrag && DragStillFits(pView->Loop()))
        PaintWithDragShown(*pView, painter, rcDirty);
    else
        pView->PaintRows(painter, rcDirty);
    // Last, because the cue lines invert the pixels already there: rows painted afterwards would
    // cover them.
    PaintMarks(*pView, painter);
}

QRect CNoteWindow::TagRect(const std::string& strTag) const {
    const int nWidth = CSkinPainter::NumberWidth(QString::fromStdString(strTag)) + 2 * kTagPadding;
    // A text 30 pixels wide makes a tag of 34; in a window 400 wide it covers 364 to 397, leaving
    // two pixels free at the right.
    return QRect(width() - nWidth - kTagPadding, kTagPadding, nWidth, kTagHeight);
}

void CNoteWindow::PaintMarks(const CLoopView& view, CSkinPainter& painter) {
    if (!m_marks)
        return;
    const ShownMarks marks = m_marks();
    const auto dashed = [&](int nStep, int nOffset) {
        const int x = (nStep - view.m_nLeftStep) * kStepWidth + nOffset;
        for (int y = 0; y < height(); y += 2 * kDash)
            painter.Invert(QRect(x, y, kCueWidth, kDash));
    };
    if (marks.nStartStep >= 0)
        dashed(marks.nStartStep, 0);
    // Drawn on the two pixels before the step's left edge, so an end equal to the loop's length
    // still falls on its last step.
    if (marks.nEndStep >= 0)
        dashed(marks.nEndStep, -kCueWidth);
    if (marks.strTag.empty())
        return;
    const QRect rc = TagRect(marks.strTag);
    // QRect's right and bottom are the last pixels inside, so one is added to reach the edges
    // beyond them.
    painter.Rectangle(rc.left(), rc.top(), rc.right() + 1, rc.bottom() + 1, kTagBezel, kTagGlass);
    painter.DrawNumber(QString::fromStdString(marks.strTag), rc.adjusted(0, 1, 0, 0));
}

void CNoteWindow::OnLoopPosition(int nStep) {
    CLoopView* pView = ShownView();
    // Compares addresses: a loop with equal contents is still another loop.
    if (!pView || !m_playingLoop || &pView->Loop() != m_playingLoop())
        return;
    pView->ShowCursor(nStep);
}

// The right button acts at its release instead. Qt's default double-click handling calls this too,
// so a quick second press can also start a drag.
void CNoteWindow::mousePressEvent(QMouseEvent* pEvent) {
    if (pEvent->button() == Qt::LeftButton)
        OnLButtonDown(pEvent->modifiers(), pEvent->position().toPoint());
}

void CNoteWindow::mouseMoveEvent(QMouseEvent* pEvent) {
    OnMouseMove(pEvent->modifiers(), pEvent->position().toPoint());
}

void CNoteWindow::mouseReleaseEvent(QMouseEvent* pEvent) {
    if (pEvent->button() == Qt::LeftButton)
        OnLButtonUp(pEvent->position().toPoint());
    else if (pEvent->button() == Qt::RightButton)
        OnRButtonUp(pEvent->position().toPoint());
}

void CNoteWindow::contextMenuEvent(QContextMenuEvent* pEvent) {
    if (pEvent->reason() == QContextMenuEvent::Keyboard)
        pEvent->ignore();
    else
        pEvent->accept();
}
