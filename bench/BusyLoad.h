// A loaded machine for the timing benchmarks: busy processes, children of the benchmark that spin
// on a core each from construction until the object goes. They ask for nothing but the processor,
// as a compile or a browser's page would, so what the figures lose under them is the scheduler's
// doing. A child dies with the benchmark, however that ends.
//
//     --load off | on | both    the runs without the load (the default), with it, or each
//                               configuration both ways, one after the other
//
// Threads: one thread makes and destroys it.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

class CBusyLoad {
public:
    static constexpr int kDefaultProcesses = 2;

    explicit CBusyLoad(int nProcesses = kDefaultProcesses);
    // Stops and reaps the children.
    ~CBusyLoad();
    CBusyLoad(const CBusyLoad&) = delete;
    CBusyLoad& operator=(const CBusyLoad&) = delete;

    // How many children spin: fewer than asked when the system would not fork.
    int Count() const { return static_cast<int>(m_children.size()); }

    // The runs the --load value names, each true for a loaded run; empty for a value it is not.
    static std::vector<bool> Runs(std::string_view value);
    // "no load" or "2 busy processes", and the machine's load average over the last minute.
    static std::string Describe(const CBusyLoad* pLoad);

private:
    std::vector<pid_t> m_children;
};
