// The note window's costs: a full repaint of the 455 x 192 window for a loop with a note in every
// cell, and one horizontal scroll step (the scroll and the repaint it asks for), at 1, 8 and 64
// bars, so that it shows whether the cost follows the visible part or the loop's length. Beside
// them, the reference from the same run: a plain fill of the same surface through a DC.
#include "bench/FilledNoteWindow.h"
#include "platform/windowing/Brush.h"
#include "platform/windowing/ClientDC.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kNoteVelocity = 96;

// A note window showing a loop of nBars with a one-step note in every cell.
struct NoteWindowFixture : CFilledNoteWindow {
    explicit NoteWindowFixture(int nBars) : CFilledNoteWindow(nBars, 1, kNoteVelocity) {}
    void Repaint() {
        notes.InvalidateRect(nullptr, FALSE);
        notes.UpdateWindow();
    }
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
        f.view.OnHScroll(bRight ? SB_LINERIGHT : SB_LINELEFT, 0);
        f.notes.UpdateWindow();
        bRight = !bRight;
    }
}
BENCHMARK(BM_NoteWindowScrollStep)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);

// Reference: one fill of the same surface through a DC.
void BM_PlainFillOfTheNoteWindow(benchmark::State& state) {
    NoteWindowFixture f(1);
    CBrush brush(RGB(255, 255, 255));
    for (auto _ : state) {
        CClientDC dc(&f.notes);
        dc.FillRect(&kNotesRect, &brush);
    }
}
BENCHMARK(BM_PlainFillOfTheNoteWindow)->Unit(benchmark::kMicrosecond);

} // namespace
