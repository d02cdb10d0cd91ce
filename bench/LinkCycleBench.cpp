// What Ableton Link costs the engine's cycle: one 256-frame process cycle of the engine on an
// audio clock (driven by hand, knowing when its output is heard) playing a one-bar loop with a note
// on every step at 480 BPM to the None port, on its own grid beside the same on the beats of Link's
// own session (its real-time capture, reads and commit every cycle). The session is joined in a
// network namespace of the benchmark's own with no interface up (unshare: root), so that it finds
// no one and sends nothing; without root the Link figure is left out.
#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "midi/MidiOut.h"
#include "platform/system/LinkSession.h"
#include "support/system/ManualClock.h"
#include "support/system/VirtualMidiBackend.h"

#include <benchmark/benchmark.h>

#include <sched.h>

#include <cstdio>
#include <memory>

namespace {

constexpr std::int64_t kCycle = 256;
// Whether the process has a network of its own, where Link may be joined.
bool g_bOwnNetwork = false;

void BM_Cycle(benchmark::State& state) {
    const bool bLink = state.range(0) != 0;
    std::unique_ptr<ILinkSession> pSession;
    if (bLink) {
        if (!g_bOwnNetwork) {
            state.SkipWithError("no network namespace of its own (needs root)");
            return;
        }
        pSession = MakeNetworkLinkSession(kMaxTempo);
        if (!pSession) {
            state.SkipWithError("built without Link");
            return;
        }
        pSession->Enable(true);
    }
    SetMidiBackend(std::make_shared<CVirtualMidiBackend>());
    {
        CManualClock clock(CManualClock::Kind::Audio);
        clock.SetHostTime(true);
        CMidiOut out; // None: the figure is the engine's, not a device's
        CLoop loop;
        for (int s = 0; s < loop.StepCount(); ++s)
            loop.PutCell(s, s, MakeCell(1, 64));
        CLoopPlayer player(&clock);
        player.SetOutput(&out);
        player.SetLink(pSession.get());
        player.Play(loop, kMaxTempo);
        for (auto _ : state)
            clock.RunCycle(kCycle);
        player.Stop();
        clock.RunCycle(kCycle);
    }
    if (pSession)
        pSession->Enable(false);
}
BENCHMARK(BM_Cycle)->Arg(0)->Arg(1)->ArgNames({"link"});

} // namespace

int main(int argc, char** argv) {
    // A network of the benchmark's own with nothing up, for Link's session to find no one in.
    g_bOwnNetwork = unshare(CLONE_NEWNET) == 0;
    if (!g_bOwnNetwork)
        std::fprintf(stderr, "no network namespace of its own (needs root): Link's figure left "
                             "out\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
