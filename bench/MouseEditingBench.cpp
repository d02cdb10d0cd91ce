// One drag update of the note window, the work of each pointer move while a note is dragged: the
// pointer's move through the window's own mouse handler, and the paint it asks for (the snapshot
// of the grid, the note placed, its rows painted and the grid put back). On loops of 1, 8 and 64
// bars with a note in every cell, so that it shows whether the cost follows the loop's length.
// Beside them, the reference from the same run: a plain fill of one row band, painted the same
// way.
#include "bench/FilledNoteWindow.h"

#include <QPaintEvent>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

constexpr int kNoteVelocity = 96;
constexpr int kNoteLength = 2; // steps: a press on a note's first step moves it
constexpr int kDragRow = 60;

QPoint PointOf(const CLoopView& view, int nStep, int nRow) {
    return QPoint((nStep - view.m_nLeftStep) * kStepWidth + kStepWidth / 2,
                  (view.m_nTopNote - nRow) * kRowHeight + kRowHeight / 2);
}

// A note window showing a loop of nBars with a note in every cell, scrolled to the middle of the
// loop, where every note to the left could reach into the view; a move drag under way there.
struct DragFixture : CFilledNoteWindow {
    explicit DragFixture(int nBars) : CFilledNoteWindow(nBars, kNoteLength, kNoteVelocity) {
        ScrollToMiddle();
        const int nStep = view.m_nLeftStep + 2 * kNoteLength;
        notes.OnLButtonDown(Qt::NoModifier, PointOf(view, nStep, kDragRow));
        Flush(); // the repaint the press asks for
        at[0] = PointOf(view, nStep + 8, kDragRow);
        at[1] = PointOf(view, nStep + 12, kDragRow);
    }
    ~DragFixture() { notes.OnLButtonUp(at[0]); }
    // One pointer move, to the other of two places, so that every move changes the preview, and
    // the paint that shows it.
    void MoveOnce() {
        notes.OnMouseMove(Qt::NoModifier, at[nNext]);
        Flush();
        nNext ^= 1;
    }

    QPoint at[2];
    int nNext = 0;
};

void BM_DragUpdate(benchmark::State& state) {
    DragFixture f(static_cast<int>(state.range(0)));
    for (auto _ : state)
        f.MoveOnce();
}
BENCHMARK(BM_DragUpdate)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);

// A widget of the note window's size whose paint fills what it is asked to repaint.
class CPlainFill final : public QWidget {
protected:
    void paintEvent(QPaintEvent* pEvent) override {
        QPainter(this).fillRect(pEvent->rect(), Qt::white);
    }
};

// Reference: one repaint of a row band (the window's width by 12 lines), filled plainly.
void BM_PlainFillOfOneRow(benchmark::State& state) {
    CPlainFill fill;
    fill.setGeometry(kNotesRect);
    fill.show();
    CFilledNoteWindow::Flush();
    const QRect rcRow(0, 0, kNotesRect.width(), kRowHeight);
    for (auto _ : state) {
        fill.update(rcRow);
        CFilledNoteWindow::Flush();
    }
}
BENCHMARK(BM_PlainFillOfOneRow)->Unit(benchmark::kMicrosecond);

} // namespace
