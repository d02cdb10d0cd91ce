// The tests' session server (tests/session/NsmStandIn.py) run as a child process: its URL, the
// messages that reach it, one a line, and the commands it is given. A test that cannot have it
// (no Python with liblo) is skipped, or fails on CI (support/MachineRequirement.h).
//
// Thread rules: the test's own thread.
#pragma once

#include "support/MachineRequirement.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

class CNsmStandIn {
public:
    // Long enough for a loaded machine; the tests wait this long only for what must come.
    static constexpr std::chrono::milliseconds kPatience{5000};

    CNsmStandIn() {
        // A server that has ended closes the pipe its commands go to: a write then fails, and
        // must not end the test program.
        std::signal(SIGPIPE, SIG_IGN);
        int toChild[2];
        int fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        std::string args[] = {VX_PYTHON3, VX_NSM_STAND_IN};
        char* argv[] = {args[0].data(), args[1].data(), nullptr};
        if (posix_spawn(&m_pid, VX_PYTHON3, &actions, nullptr, argv, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        m_fdCommands = toChild[1];
        m_fdEvents = fromChild[0];
        const std::optional<std::string> first = NextLine(kPatience);
        if (first && first->starts_with("url\t"))
            m_url = first->substr(4);
    }
    ~CNsmStandIn() {
        Quit();
        close(m_fdCommands);
        close(m_fdEvents);
    }
    CNsmStandIn(const CNsmStandIn&) = delete;
    CNsmStandIn& operator=(const CNsmStandIn&) = delete;

    // Empty when the server did not start.
    const std::string& Url() const { return m_url; }
    std::string Why() const { return "the stand-in server (" VX_NSM_STAND_IN ") gave no URL"; }

    // A command line, fields separated by tabs.
    void Command(const std::string& line) {
        const std::string text = line + "\n";
        [[maybe_unused]] const ssize_t n = write(m_fdCommands, text.data(), text.size());
    }
    // How it is to answer the next announce ("refuse\tCODE\tMESSAGE", "silent"), taken before
    // this returns.
    bool AnswerAnnounceWith(const std::string& command) {
        Command(command);
        const std::optional<std::string> line = NextLine(kPatience);
        return line && *line == "ok\t" + command.substr(0, command.find('\t'));
    }
    // The next message that reached it; nothing when none comes in time.
    std::optional<std::string> NextLine(std::chrono::milliseconds timeout) {
        const auto giveUp = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (const std::size_t nEnd = m_pending.find('\n'); nEnd != std::string::npos) {
                std::string line = m_pending.substr(0, nEnd);
                m_pending.erase(0, nEnd + 1);
                return line;
            }
            // What has come is read even when the time is up.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                giveUp - std::chrono::steady_clock::now());
            pollfd fd{m_fdEvents, POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(std::max<std::int64_t>(0, left.count()))) <= 0)
                return std::nullopt;
            char buffer[512];
            const ssize_t n = read(m_fdEvents, buffer, sizeof buffer);
            if (n <= 0)
                return std::nullopt;
            m_pending.append(buffer, static_cast<std::size_t>(n));
        }
    }
    // Ends it as a server that goes away, and waits until it has.
    void Quit() {
        if (m_pid <= 0)
            return;
        Command("quit");
        int nStatus = 0;
        waitpid(m_pid, &nStatus, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_fdCommands = -1;
    int m_fdEvents = -1;
    std::string m_pending;
    std::string m_url;
};

#define VX_REQUIRE_NSM_STAND_IN(standIn)                                                           \
    VX_REQUIRE_MACHINE(kPythonLiblo, !(standIn).Url().empty(), (standIn).Why())
