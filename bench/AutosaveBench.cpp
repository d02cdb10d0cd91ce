// The autosave of a full bank, 128 loops of 64 bars (about 67 MB), as the user-interface thread
// meets it: the time Start holds the calling thread (the copy of the cells), each after a cell
// changed: the first (the worker makes the copy's loops, then the copy), and every later one into
// the copy's own memory; beside
// a bare copy of the same bytes into memory already had, the least the copy can cost. The write
// on the worker is timed too, for how long the file lags a change (the loss bound on SIGKILL is
// the autosave period plus this).
#include "Spread.h"
#include "core/Loop.h"
#include "file/Autosave.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr int kLoops = 128;
constexpr int kBars = 64;
constexpr int kRounds = 30;
constexpr double kFrameMs = 1000.0 / 60.0;

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::vector<std::unique_ptr<CLoop>> FullBank() {
    std::vector<std::unique_ptr<CLoop>> bank;
    for (int i = 0; i < kLoops; ++i) {
        auto pLoop = std::make_unique<CLoop>();
        for (int b = 1; b < kBars; ++b)
            pLoop->AddBar();
        for (int s = 0; s < pLoop->StepCount(); s += kStepsPerBeat)
            pLoop->PutCell(s, (i + s) % kNotes, MakeCell(4, 72));
        bank.push_back(std::move(pLoop));
    }
    return bank;
}

} // namespace

int main() {
    const auto bank = FullBank();
    std::vector<CLoop*> loops;
    for (const auto& pLoop : bank)
        loops.push_back(pLoop.get());
    const std::size_t nBytes =
        static_cast<std::size_t>(kLoops) * kNotes * kBars * kStepsPerBar * sizeof(CELL);

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "vx-autosave-bench";
    CAutosave autosave(folder.string());

    std::vector<double> first;
    std::vector<double> later;
    std::vector<double> writes;
    for (int r = 0; r < kRounds; ++r) {
        loops[static_cast<std::size_t>(r % kLoops)]->PutCell(r, 60, MakeCell(2, 96));
        // The first start has the worker make the copy's loops, and is called again once it has.
        const auto changed = Clock::now();
        for (;;) {
            const auto start = Clock::now();
            const CAutosave::Started started =
                autosave.Start(static_cast<Revision>(r + 1), 120, 1, 0, loops);
            (r == 0 ? first : later).push_back(MsSince(start));
            autosave.Wait();
            if (started == CAutosave::Started::Writing)
                break;
        }
        writes.push_back(MsSince(changed));
    }

    std::vector<char> from(nBytes, 1);
    std::vector<char> to(nBytes, 0);
    std::vector<double> bare;
    for (int r = 0; r < kRounds; ++r) {
        from[static_cast<std::size_t>(r)] = static_cast<char>(r);
        const auto start = Clock::now();
        std::memcpy(to.data(), from.data(), nBytes);
        bare.push_back(MsSince(start));
    }

    std::printf("autosave of %d loops of %d bars (%.1f MB), %d rounds; a frame is %.1f ms\n",
                kLoops, kBars, static_cast<double>(nBytes) / 1e6, kRounds, kFrameMs);
    std::printf("  the user-interface thread held by Start:\n");
    PrintSpread("first (made, copied)", SpreadOf(first), "ms");
    PrintSpread("later (copy reused)", SpreadOf(later), "ms");
    PrintSpread("bare memcpy (ref)", SpreadOf(bare), "ms");
    std::printf("  a change to the file on the disk, on the worker:\n");
    PrintSpread("start to written", SpreadOf(writes), "ms");
    autosave.Remove();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return to[0] == 0 ? 1 : 0;
}
