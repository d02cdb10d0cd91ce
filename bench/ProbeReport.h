// What the start-up probes print once their window has painted: "painted" at once, and their
// resident memory after a second of idling, after which they quit. Read by startup_bench.
#pragma once

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <string>

inline void ReportFirstPaint() {
    constexpr int kIdleMs = 1000;
    std::printf("painted\n");
    std::fflush(stdout);
    QTimer::singleShot(kIdleMs, [] {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0)
                std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        QApplication::quit();
    });
}
