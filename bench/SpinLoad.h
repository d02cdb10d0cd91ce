// A loaded machine for the sync benchmarks: threads of the benchmark that each spin on a core from
// construction until the object goes, asking for nothing but the processor (as a compile beside
// the music would), so that what the figures lose under them is the scheduler's doing. The
// machine's own load average is printed with each run beside them.
//
//     --load off | on | both    the runs without the spinners (the default), with them, or each
//                               one both ways
//
// Threads: one thread makes and destroys it.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class CSpinLoad {
public:
    static constexpr int kDefaultThreads = 2;

    explicit CSpinLoad(int nThreads = kDefaultThreads);
    ~CSpinLoad();
    CSpinLoad(const CSpinLoad&) = delete;
    CSpinLoad& operator=(const CSpinLoad&) = delete;

    int Count() const { return static_cast<int>(m_threads.size()); }

    // The runs a --load value names, each true for a loaded run; empty for a value it is not.
    static std::vector<bool> Runs(std::string_view value);
    // "no load" or "2 spinning threads", and the machine's load average over the last minute.
    static std::string Describe(const CSpinLoad* pLoad);

private:
    std::atomic<bool> m_bStop{false};
    std::vector<std::thread> m_threads;
};
