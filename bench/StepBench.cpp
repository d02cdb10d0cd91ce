// Cost of one playback step of a one-bar loop with a note in every row at every step: the most
// a step can do (128 note-offs and 128 note-ons); and of a step of the main loop with 16 layers,
// each of four bars with a note two steps long in every cell, on 16 channels (each step strikes
// every key of every loop again), beside it.
#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "midi/MidiOut.h"
#include "support/system/ManualClock.h"
#include "support/system/VirtualMidiBackend.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

void FillEveryCell(CLoop& loop, int nLength = 1) {
    for (int n = 0; n < kNotes; ++n)
        for (int s = 0; s < loop.StepCount(); ++s)
            loop.PutCell(s, n, MakeCell(nLength, 64));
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

void BM_StepWithLayers(benchmark::State& state) {
    constexpr int kLoops = 1 + CLoopPlayer::kMaxLayers;
    constexpr int kBars = 4;
    constexpr int kLength = 2;
    // A step sends about 2,300 messages: the record is emptied before it fills.
    constexpr int kTicksRecorded = 20;
    auto pBackend = std::make_shared<CVirtualMidiBackend>();
    pBackend->AddOutput("bench");
    SetMidiBackend(pBackend);
    {
        CManualClock clock;
        CMidiOut out(static_cast<int>(state.range(0)));
        std::vector<std::unique_ptr<CLoop>> loops;
        for (int i = 0; i < kLoops; ++i) {
            loops.push_back(std::make_unique<CLoop>(kBars));
            FillEveryCell(*loops.back(), kLength);
            if (i > 0)
                loops.back()->SetChannelAndProgram(1 + i % kMidiChannels, CLoop::kSongProgram);
        }
        CLoopPlayer player(&clock);
        player.SetOutput(&out);
        player.Play(*loops[0], kMaxTempo);
        for (int i = 1; i < kLoops; ++i)
            player.ToggleLayer(*loops[i], kMaxTempo);
        int nTicks = 0;
        for (auto _ : state) {
            clock.Tick();
            if (++nTicks % kTicksRecorded == 0) {
                state.PauseTiming();
                pBackend->ClearSent(0);
                state.ResumeTiming();
            }
        }
        player.Stop();
    }
    SetMidiBackend(std::make_shared<CVirtualMidiBackend>());
}
BENCHMARK(BM_StepWithLayers)->Arg(0)->Arg(1)->ArgNames({"none_port"});

} // namespace

BENCHMARK_MAIN();
