#include "bench/BusyLoad.h"

#include <csignal>
#include <fstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child's whole life: it never returns, and runs nothing of the parent's (no destructor, no
// atexit handler, no lock another of the parent's threads may have held when it forked).
[[noreturn]] void Spin(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have gone between fork and prctl.
    if (getppid() != parent)
        _exit(0);
    volatile unsigned long nSpins = 0;
    for (;;) {
        const unsigned long n = nSpins;
        nSpins = n + 1;
    }
}

} // namespace

CBusyLoad::CBusyLoad(int nProcesses) {
    const pid_t parent = getpid();
    for (int i = 0; i < nProcesses; ++i) {
        const pid_t pid = fork();
        if (pid == 0)
            Spin(parent);
        if (pid > 0)
            m_children.push_back(pid);
    }
}

CBusyLoad::~CBusyLoad() {
    for (const pid_t pid : m_children) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

std::vector<bool> CBusyLoad::Runs(std::string_view value) {
    if (value == "off")
        return {false};
    if (value == "on")
        return {true};
    if (value == "both")
        return {false, true};
    return {};
}

std::string CBusyLoad::Describe(const CBusyLoad* pLoad) {
    std::string said = pLoad ? std::to_string(pLoad->Count()) + " busy processes" : "no load";
    std::ifstream loadavg("/proc/loadavg");
    std::string oneMinute;
    if (loadavg >> oneMinute)
        said += ", load average " + oneMinute;
    return said;
}
