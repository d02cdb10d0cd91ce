// The main() of the benchmarks that draw in windows: the toolkit and the global palette must be
// there before any window is made.
#include "platform/windowing/UiThread.h"
#include "skin/GlobalPalette.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    EnsureQtApplication();
    CGlobalPalette palette;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
