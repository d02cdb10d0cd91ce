// The native JACK backend on the test's own server, for tests and benchmarks that want its
// devices before they go on: the server's first answer waited for (the program itself does not).
#pragma once

#include "platform/system/JackMidiBackend.h"

#include <chrono>
#include <memory>

inline std::shared_ptr<CJackMidiBackend> OpenAnsweredJackBackend() {
    // Loose, for a loaded machine: a running server answers within a few periods.
    constexpr auto kAnswerWait = std::chrono::seconds(10);
    auto pBackend = CJackMidiBackend::Open();
    pBackend->WaitUntilAnswered(kAnswerWait);
    return pBackend;
}
