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
    painter.Fill(QRegion(rcDirty), kUnpainted);
    CLoopView* pView = ShownView();
    if (!pView)
        return;
    if (m_nDragMode != kNoDrag && DragStillFits(pView->Loop()))
        PaintWithDragShown(*pView, painter, rcDirty);
    else
        pView->PaintRows(painter, rcDirty);
}

void CNoteWindow::OnLoopPosition(int nStep) {
    CLoopView* pView = ShownView();
    if (!pView || !m_playingLoop || &pView->Loop() != m_playingLoop())
        return;
    pView->ShowCursor(nStep);
}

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
