// The command line of the sync benchmarks:
//
//     --seconds N               how long each run lasts
//     --trials N                how many trials a configuration gets
//     --load off | on | both    beside busy processes or not (bench/BusyLoad.h)
//
// Each benchmark says which of the first two it takes, and its defaults in the options it passes.
//
// Threads: main's.
#pragma once

#include "bench/BusyLoad.h"

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <vector>

struct BenchOptions {
    std::chrono::seconds duration{10};
    int nTrials = 4;
    std::vector<bool> loads{false};
};

// Reads every option with its value; false for one not taken, a value missing or not positive.
inline bool ParseBenchOptions(int argc, char** argv, BenchOptions& options, bool bTakesSeconds,
                              bool bTakesTrials) {
    for (int i = 1; i < argc; i += 2) {
        const std::string_view arg = argv[i];
        if (i + 1 >= argc)
            return false;
        const char* pszValue = argv[i + 1];
        const int nValue = std::atoi(pszValue);
        if (arg == "--seconds" && bTakesSeconds && nValue > 0)
            options.duration = std::chrono::seconds(nValue);
        else if (arg == "--trials" && bTakesTrials && nValue > 0)
            options.nTrials = nValue;
        else if (arg == "--load" && !CBusyLoad::Runs(pszValue).empty())
            options.loads = CBusyLoad::Runs(pszValue);
        else
            return false;
    }
    return true;
}
