// The spread of a benchmark's figures: how many, the median, the 99th percentile and the largest,
// of the values given (the caller takes their size first where a signed error is measured).
// Any thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <vector>

struct Spread {
    std::size_t nCount = 0;
    double dMedian = 0;
    double dP99 = 0;
    double dMax = 0;
};

inline Spread SpreadOf(std::vector<double> values) {
    Spread spread;
    spread.nCount = values.size();
    if (values.empty())
        return spread;
    std::sort(values.begin(), values.end());
    const auto at = [&](double dQuantile) {
        return values[static_cast<std::size_t>(dQuantile * static_cast<double>(values.size() - 1))];
    };
    constexpr double kMedian = 0.5;
    constexpr double kP99 = 0.99;
    spread.dMedian = at(kMedian);
    spread.dP99 = at(kP99);
    spread.dMax = values.back();
    return spread;
}

// One line: "  <who>  n 1234  median 0.0  p99 0.0  max 0.0 <unit>".
inline void PrintSpread(const char* pszWho, const Spread& spread, const char* pszUnit) {
    std::printf("      %-22s n %5zu   median %8.3f  p99 %8.3f  max %8.3f %s\n", pszWho,
                spread.nCount, spread.dMedian, spread.dP99, spread.dMax, pszUnit);
}
