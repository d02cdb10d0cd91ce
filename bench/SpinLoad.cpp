/*
 * Starts threads that count in a loop until the destructor raises one shared atomic flag and joins
 * them, with two static helpers that parse the load option and word the load for printing.
 */
#include "bench/SpinLoad.h"

#include <fstream>

CSpinLoad::CSpinLoad(int nThreads) {
    for (int i = 0; i < nThreads; ++i)
        m_threads.emplace_back([this] {
            volatile unsigned long nSpins = 0;
            while (!m_bStop.load(std::memory_order_relaxed))
                nSpins = nSpins + 1;
        });
}

CSpinLoad::~CSpinLoad() {
    // The flag goes up before the joins, or the first join would wait forever on a thread still
    // spinning.
    m_bStop = true;
    for (std::thread& thread : m_threads)
        thread.join();
}

std::vector<bool> CSpinLoad::Runs(std::string_view value) {
    if (value == "off")
        return {false};
    if (value == "on")
        return {true};
    if (value == "both")
        return {false, true};
    return {};
}

std::string CSpinLoad::Describe(const CSpinLoad* pLoad) {
    std::string said = pLoad ? std::to_string(pLoad->Count()) + " spinning threads" : "no load";
    std::ifstream loadavg("/proc/loadavg");
    std::string oneMinute;
    if (loadavg >> oneMinute)
        said += ", load average " + oneMinute;
    return said;
}
