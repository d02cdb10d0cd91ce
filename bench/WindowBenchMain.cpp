// The main() of the benchmarks that draw in windows: the toolkit must be there before any window
// is made.
#include "ui/SequencerApp.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    EnsureQtApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
