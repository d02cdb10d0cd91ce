// One drag update of the note window, the work of each pointer move while a note is dragged: the
// snapshot of the grid, the note placed, its row painted and the grid put back, through the
// window's own mouse handler. On loops of 1, 8 and 64 bars with a note in every cell, so that it
// shows whether the cost follows the loop's length. Beside them, the reference from the same run:
// a plain fill of one row band through a DC.
#include "bench/FilledNoteWindow.h"
#include "platform/windowing/Brush.h"
#include "platform/windowing/ClientDC.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kNoteVelocity = 96;
constexpr int kNoteLength = 2; // steps: a press on a note's first step moves it
constexpr int kDragRow = 60;

LPARAM PointOf(const CLoopView& view, int nStep, int nRow) {
    return MAKELPARAM((nStep - view.m_nLeftStep) * kStepWidth + kStepWidth / 2,
                      (view.m_nTopNote - nRow) * kRowHeight + kRowHeight / 2);
}

// A note window showing a loop of nBars with a note in every cell, scrolled to the middle of the
// loop, where every note to the left could reach into the view; a move drag under way there.
struct DragFixture : CFilledNoteWindow {
    explicit DragFixture(int nBars) : CFilledNoteWindow(nBars, kNoteLength, kNoteVelocity) {
        ScrollToMiddle();
        const int nStep = view.m_nLeftStep + 2 * kNoteLength;
        notes.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointOf(view, nStep, kDragRow));
        notes.UpdateWindow(); // the repaint the press asks for
        at[0] = PointOf(view, nStep + 8, kDragRow);
        at[1] = PointOf(view, nStep + 12, kDragRow);
    }
    ~DragFixture() { notes.SendMessage(WM_LBUTTONUP, 0, at[0]); }
    // One pointer move, to the other of two places, so that every move changes the preview.
    void MoveOnce() {
        notes.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at[nNext]);
        nNext ^= 1;
    }

    LPARAM at[2] = {0, 0};
    int nNext = 0;
};

void BM_DragUpdate(benchmark::State& state) {
    DragFixture f(static_cast<int>(state.range(0)));
    for (auto _ : state)
        f.MoveOnce();
}
BENCHMARK(BM_DragUpdate)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);

// Reference: one fill of a row band (the window's width by 12 lines) through a DC.
void BM_PlainFillOfOneRow(benchmark::State& state) {
    DragFixture f(1);
    CBrush brush(RGB(255, 255, 255));
    const RECT rcRow{0, 0, kNotesRect.right, kRowHeight};
    for (auto _ : state) {
        CClientDC dc(&f.notes);
        dc.FillRect(&rcRow, &brush);
    }
}
BENCHMARK(BM_PlainFillOfOneRow)->Unit(benchmark::kMicrosecond);

} // namespace
