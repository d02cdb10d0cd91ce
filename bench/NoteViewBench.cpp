// The note window's costs: a full repaint of the 455 x 192 window for a loop with a note in every
// cell, and one horizontal scroll step (the scroll and the repaint it asks for), at 1, 8 and 64
// bars, so that it shows whether the cost follows the visible part or the loop's length. Beside
// them, the reference from the same run: a plain fill of the same window, painted the same way.
#include "bench/FilledNoteWindow.h"

#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

constexpr int kNoteVelocity = 96;

// A note window showing a loop of nBars with a one-step note in every cell.
struct NoteWindowFixture : CFilledNoteWindow {
    explicit NoteWindowFixture(int nBars) : CFilledNoteWindow(nBars, 1, kNoteVelocity) {}
    void Repaint() { notes.repaint(); }
};

void BM_NoteWindowRepaint(benchmark::State& state) {
    NoteWindowFixture f(static_cast<int>(state.range(0)));
    f.ScrollToMiddle();
    for (auto _ : state)
        f.Repaint();
}
BENCHMARK(BM_NoteWindowRepaint)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);

// One line step right or left (alternating, so the view stays put) and the repaint it asks for.
void BM_NoteWindowScrollStep(benchmark::State& state) {
    NoteWindowFixture f(static_cast<int>(state.range(0)));
    f.ScrollToMiddle();
    bool bRight = true;
    for (auto _ : state) {
        f.view.OnHScroll(bRight ? EScrollAction::LineOn : EScrollAction::LineBack, 0);
        CFilledNoteWindow::Flush();
        bRight = !bRight;
    }
}
BENCHMARK(BM_NoteWindowScrollStep)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);

// A widget of the note window's size that only fills itself white.
class CPlainFill final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
};

// Reference: one repaint of a plain fill of the same size.
void BM_PlainFillOfTheNoteWindow(benchmark::State& state) {
    CPlainFill fill;
    fill.setGeometry(kNotesRect);
    fill.show();
    CFilledNoteWindow::Flush();
    for (auto _ : state)
        fill.repaint();
}
BENCHMARK(BM_PlainFillOfTheNoteWindow)->Unit(benchmark::kMicrosecond);

} // namespace
