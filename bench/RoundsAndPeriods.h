// The command line of the JACK benchmarks that time calls round after round at several periods:
//
//     --rounds N          rounds at each period
//     --period FRAMES     a period to run at; several may be given, else the benchmark's own
//
// Threads: main's.
#pragma once

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

struct RoundsAndPeriods {
    int nRounds = 20;
    std::vector<int> periods;
};

inline RoundsAndPeriods ParseRoundsAndPeriods(int argc, char** argv,
                                              std::vector<int> defaultPeriods,
                                              int nDefaultRounds = RoundsAndPeriods{}.nRounds) {
    RoundsAndPeriods options;
    options.nRounds = nDefaultRounds;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0)
            options.nRounds = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--period") == 0)
            options.periods.push_back(std::atoi(argv[i + 1]));
    }
    if (options.periods.empty())
        options.periods = std::move(defaultPeriods);
    return options;
}
