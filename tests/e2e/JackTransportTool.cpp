#include "e2e/JackTransportTool.h"

#include <thread>

namespace {
// The time the tool has to act on its last command and exit before it is ended.
constexpr auto kExitGrace = std::chrono::milliseconds(200);
} // namespace

namespace {
CPeerProgram::Options ToolOptions() {
    CPeerProgram::Options options;
    options.args = {CJackTransportTool::kProgram};
    options.bCommands = true;
    return options;
}
} // namespace

CJackTransportTool::CJackTransportTool() : m_program(ToolOptions()) {}

CJackTransportTool::~CJackTransportTool() {
    if (!m_program.Command("exit"))
        return;
    const auto giveUp = std::chrono::steady_clock::now() + kExitGrace;
    while (!m_program.HasEnded() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
