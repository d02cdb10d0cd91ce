// Time from process start to the first painted frame of the main window, and resident memory
// once idle, over several starts of startup_probe; beside them the same figures for a process
// that starts and paints a bare Qt window, as the reference.
//
//     startup_bench PROBE REFERENCE [starts]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Start {
    double dPaintMs;
    long nRssKb;
};

bool RunOnce(const char* pszProgram, Start& start) {
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    // Taken before the fork, so that the fork, the exec and the loading of the program's libraries
    // all count towards the first paint.
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        execl(pszProgram, pszProgram, static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit skips flushing the stdio buffers copied from the
        // parent, whose pending text would otherwise land in the pipe.
        _exit(127);
    }
    // While the parent held this write end open, fgets would never see end of file and the loop
    // below would not finish.
    close(fds[1]);
    FILE* pOut = fdopen(fds[0], "r");
    char line[256];
    bool bPainted = false;
    start = {0, 0};
    while (std::fgets(line, sizeof line, pOut)) {
        if (!bPainted && std::strncmp(line, "painted", 7) == 0) {
            start.dPaintMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count();
            bPainted = true;
        } else if (std::strncmp(line, "VmRSS:", 6) == 0) {
            // strtol skips the blanks and stops at the unit: "VmRSS:   51200 kB" gives 51200.
            start.nRssKb = std::strtol(line + 6, nullptr, 10);
        }
    }
    std::fclose(pOut);
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    return bPainted && WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}

void Report(const char* pszName, const char* pszProgram, int nStarts) {
    std::vector<double> paint;
    std::vector<long> rss;
    for (int i = 0; i < nStarts; ++i) {
        Start s;
        if (!RunOnce(pszProgram, s)) {
            std::printf("%s: a start failed\n", pszName);
            return;
        }
        paint.push_back(s.dPaintMs);
        rss.push_back(s.nRssKb);
    }
    // Each list is sorted by itself, so the two medians may come from different starts. With 11
    // starts the median is index 5, the sixth value; with 10 it is also index 5, the upper of the
    // middle two.
    std::sort(paint.begin(), paint.end());
    std::sort(rss.begin(), rss.end());
    std::printf(
        "%-10s first paint median %7.1f ms (min %7.1f, max %7.1f)   idle RSS median %6.1f MB\n",
        pszName, paint[paint.size() / 2], paint.front(), paint.back(),
        static_cast<double>(rss[rss.size() / 2]) / 1024.0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_bench PROBE REFERENCE [starts]\n");
        return 2;
    }
    const int nStarts = argc > 3 ? std::atoi(argv[3]) : 11;
    Report("Vortiplex", argv[1], nStarts);
    Report("bare Qt", argv[2], nStarts);
    return 0;
}
