// Cost of one playback step of a one-bar loop with a note in every row at every step: the most
// a step can do (128 note-offs and 128 note-ons).
#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "midi/MidiOut.h"
#include "support/system/ManualClock.h"
#include "support/system/VirtualMidiBackend.h"

#include <benchmark/benchmark.h>

namespace {

void FillEveryCell(CLoop& loop) {
    for (int n = 0; n < kNotes; ++n)
        for (int s = 0; s < loop.StepCount(); ++s)
            loop.PutCell(s, n, MakeCell(1, 64));
}

// nDevice 0: a virtual device that records; 1: the None port, which sends nothing.
void BM_Step(benchmark::State& state) {
    auto pBackend = std::make_shared<CVirtualMidiBackend>();
    pBackend->AddOutput("bench");
    SetMidiBackend(pBackend);
    {
        // Only the benchmark steps the loop: its clock runs it only when told. A tick is the
        // engine's whole slice: its look at the command queue, the step and what it publishes.
        CManualClock clock;
        CMidiOut out(static_cast<int>(state.range(0)));
        CLoop loop;
        FillEveryCell(loop);
        CLoopPlayer player(&clock);
        player.SetOutput(&out);
        player.Play(loop, kMaxTempo);
        int nTicks = 0;
        for (auto _ : state) {
            clock.Tick();
            // The virtual device keeps a bounded record; empty it now and then, untimed.
            if (++nTicks % 200 == 0) {
                state.PauseTiming();
                pBackend->ClearSent(0);
                state.ResumeTiming();
            }
        }
        player.Stop();
    }
    SetMidiBackend(std::make_shared<CVirtualMidiBackend>());
}
BENCHMARK(BM_Step)->Arg(0)->Arg(1)->ArgNames({"none_port"});

} // namespace

BENCHMARK_MAIN();
