// An undo and a redo of a drag (a note lifted and placed elsewhere) on a loop with a note in every
// cell, through the edit history on a sequencer, on loops of 1, 64 and 512 bars: whether the cost
// follows the loop's length. Each is timed alone, the other untimed. Beside them, the reference
// from the same run: a copy of the whole loop, what a history that kept loops instead of cells
// would pay for each step.
#include "core/EditHistory.h"
#include "core/Sequencer.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int kVelocity = 64;
constexpr int kDragRow = 60;
constexpr int kDragFrom = 16; // step
constexpr int kDragBy = 8;    // steps
constexpr int kLastBars = 512;

using Clock = std::chrono::steady_clock;

// A sequencer whose current loop has nBars with a note in every cell, and one drag recorded.
struct DragFixture {
    explicit DragFixture(int nBars) {
        CLoopBank& bank = sequencer.Bank();
        while (bank.CurrentLoop().Bars() < nBars)
            bank.LengthenLoop();
        CLoop& loop = bank.CurrentLoop();
        for (int n = 0; n < kNotes; ++n)
            for (int s = 0; s < loop.StepCount(); ++s)
                loop.PutCell(s, n, MakeCell(1, kVelocity));
        history.OpenCellEdit(loop);
        history.NoteCell(kDragFrom, kDragRow);
        const CELL cell = loop.TakeCell(kDragFrom, kDragRow);
        history.NoteCell(kDragFrom + kDragBy, kDragRow + 1);
        loop.PutCell(kDragFrom + kDragBy, kDragRow + 1, cell);
        history.CloseCellEdit();
    }

    CSequencer sequencer{};
    CEditHistory history{sequencer};
};

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_UndoOfADrag(benchmark::State& state) {
    DragFixture f(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(f.history.Undo());
        state.SetIterationTime(Seconds(Clock::now() - start));
        f.history.Redo();
    }
}
BENCHMARK(BM_UndoOfADrag)
    ->Arg(1)
    ->Arg(64)
    ->Arg(kLastBars)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_RedoOfADrag(benchmark::State& state) {
    DragFixture f(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        f.history.Undo();
        const auto start = Clock::now();
        benchmark::DoNotOptimize(f.history.Redo());
        state.SetIterationTime(Seconds(Clock::now() - start));
    }
}
BENCHMARK(BM_RedoOfADrag)
    ->Arg(1)
    ->Arg(64)
    ->Arg(kLastBars)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Reference: the whole loop copied, as a step holding the loop would be made and undone.
void BM_CopyOfTheLoop(benchmark::State& state) {
    DragFixture f(static_cast<int>(state.range(0)));
    CLoop copy;
    for (auto _ : state)
        copy.CopyFrom(f.sequencer.CurrentLoop());
}
BENCHMARK(BM_CopyOfTheLoop)->Arg(1)->Arg(64)->Arg(kLastBars)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
