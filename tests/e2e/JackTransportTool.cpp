/*
 * Spawns the tool with a pipe's read end as its standard input and keeps the write end, through
 * which Command() sends lines. A failed start leaves no descriptor open and m_pid at -1, so the
 * destructor has nothing to undo. Otherwise the destructor asks the tool to exit, closes the pipe
 * and polls until the child is reaped.
 */
#include "e2e/JackTransportTool.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {
constexpr auto kExitTimeout = std::chrono::seconds(5);
constexpr auto kPoll = std::chrono::milliseconds(10);
} // namespace

CJackTransportTool::CJackTransportTool() {
    // A tool that quits early must not take the test with it on the next write.
    std::signal(SIGPIPE, SIG_IGN);
    int fds[2];
    // Close-on-exec keeps the original ends out of the tool, while the dup2 copy on standard input
    // survives. Were the write end inherited, closing ours would not give the tool end of input.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        m_why = std::string("no pipe: ") + std::strerror(errno);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = kProgram;
    char* argv[] = {program.data(), nullptr};
    // The error comes back as the return value, not in errno.
    const int nError = posix_spawnp(&m_pid, kProgram, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (nError != 0) {
        m_pid = -1;
        close(fds[1]);
        m_why = std::string(kProgram) + " could not be started: " + std::strerror(nError);
        return;
    }
    m_fdCommands = fds[1];
}

CJackTransportTool::~CJackTransportTool() {
    if (m_pid <= 0)
        return;
    Command("exit");
    close(m_fdCommands);
    const auto giveUp = std::chrono::steady_clock::now() + kExitTimeout;
    while (waitpid(m_pid, nullptr, WNOHANG) != m_pid) {
        if (std::chrono::steady_clock::now() >= giveUp) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(kPoll);
    }
}

bool CJackTransportTool::Command(const std::string& line) {
    if (m_fdCommands < 0)
        return false;
    const std::string text = line + "\n";
    // A partial write counts as failure too.
    return write(m_fdCommands, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}
