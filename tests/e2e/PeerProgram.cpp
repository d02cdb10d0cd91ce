/*
 * Starts a child process with its standard streams redirected, optionally feeds it lines through a
 * pipe, and sees that it is ended and reaped. The constructor spawns it, HasEnded() collects its
 * exit status without blocking, and both WaitForEnd() and End() poll on that. Run() wraps the
 * whole cycle for a command that ends by itself, and can hand back what it printed.
 */
#include "e2e/PeerProgram.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr auto kPoll = std::chrono::milliseconds(10);

// The process's environment with the settings given in place of its own.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& settings) {
    std::vector<std::string> result;
    for (char** p = environ; *p; ++p) {
        const std::string entry = *p;
        bool bReplaced = false;
        for (const std::string& setting : settings) {
            const std::size_t nEq = setting.find('=');
            // The comparison takes in the equals sign, so a longer name with the same start is
            // kept: for "DISPLAY=:5" nEq is 7, and the entry's first 8 characters must be
            // "DISPLAY=".
            bReplaced = bReplaced || entry.compare(0, nEq + 1, setting, 0, nEq + 1) == 0;
        }
        if (!bReplaced)
            result.push_back(entry);
    }
    result.insert(result.end(), settings.begin(), settings.end());
    return result;
}

// The pointers borrow the strings' own storage, so the vector passed in must outlive them
// unchanged. The closing null is how the spawn call finds the end of each array.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

CPeerProgram::CPeerProgram(Options options) : m_nEndSignal(options.nEndSignal) {
    // A program that quits early must not take the test with it on the next write.
    std::signal(SIGPIPE, SIG_IGN);
    int fds[2] = {-1, -1};
    // Close-on-exec keeps the pipe's own descriptors out of the child; the copy made on its
    // standard input does not carry the flag. If the child held the write end too, it would never
    // see end of input.
    if (options.bCommands && pipe2(fds, O_CLOEXEC) != 0) {
        m_why = std::string("no pipe: ") + std::strerror(errno);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.bCommands)
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const std::string output = options.outputPath.empty() ? "/dev/null" : options.outputPath;
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = options.prefix;
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::vector<std::string> environment = EnvironmentWith(options.environment);
    std::vector<char*> argv = Pointers(args);
    std::vector<char*> envp = Pointers(environment);
    // With a prefix, argv[0] is the prefix's first word, so success here shows only that the
    // wrapper started, not the program behind it.
    const int nError = posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's read end closed, a write after the child has gone fails instead of filling
    // a pipe nobody reads.
    if (options.bCommands)
        close(fds[0]);
    if (nError != 0) {
        m_pid = -1;
        if (options.bCommands)
            close(fds[1]);
        m_why = args.front() + " could not be started: " + std::strerror(nError);
        return;
    }
    m_fdCommands = options.bCommands ? fds[1] : -1;
}

CPeerProgram::~CPeerProgram() {
    End();
}

bool CPeerProgram::HasEnded() {
    int nStatus = 0;
    // waitpid yields the status only once, so m_bEnded remembers it and keeps later calls off a
    // process id the system may have reused. An end by signal is recorded as -1.
    if (m_pid > 0 && !m_bEnded && waitpid(m_pid, &nStatus, WNOHANG) == m_pid) {
        m_bEnded = true;
        m_nStatus = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    }
    return m_bEnded;
}

int CPeerProgram::WaitForEnd(std::chrono::milliseconds timeout) {
    const auto giveUp = std::chrono::steady_clock::now() + timeout;
    while (!HasEnded() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(kPoll);
    // -1 stands for a timeout as well as for an end by signal; HasEnded() tells them apart.
    return m_bEnded ? m_nStatus : -1;
}

std::string CPeerProgram::NewOutputFile(const std::string& stem) {
    std::string pattern = "/tmp/" + stem + "-XXXXXX";
    // mkstemp writes the chosen name into pattern and creates the file, which the caller has to
    // remove.
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return {};
    close(fd);
    return pattern;
}

int CPeerProgram::Run(std::vector<std::string> args, std::string* pOutput) {
    const std::string pattern = NewOutputFile("vx-peer-output");
    if (pattern.empty())
        return -1;
    Options options;
    options.args = std::move(args);
    options.outputPath = pattern;
    int nStatus = -1;
    {
        // The inner scope ends the program before its output is read, even when the wait timed
        // out.
        CPeerProgram program(options);
        if (program.IsRunning())
            nStatus = program.WaitForEnd(
                std::chrono::duration_cast<std::chrono::milliseconds>(kEndTimeout));
    }
    if (pOutput) {
        std::ifstream in(pattern);
        pOutput->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    unlink(pattern.c_str());
    return nStatus;
}

bool CPeerProgram::Command(const std::string& line) {
    if (m_fdCommands < 0)
        return false;
    const std::string text = line + "\n";
    return write(m_fdCommands, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void CPeerProgram::End() {
    if (m_fdCommands >= 0) {
        // Closing the pipe comes first, giving a program that reads its input an end of file just
        // before the signal.
        close(m_fdCommands);
        m_fdCommands = -1;
    }
    if (m_pid <= 0 || HasEnded())
        return;
    kill(m_pid, m_nEndSignal);
    const auto giveUp = std::chrono::steady_clock::now() + kEndTimeout;
    while (!HasEnded()) {
        if (std::chrono::steady_clock::now() >= giveUp) {
            kill(m_pid, SIGKILL);
            // SIGKILL cannot be caught or ignored, so this wait can block; it reaps the child,
            // which would otherwise stay a zombie.
            waitpid(m_pid, nullptr, 0);
            m_bEnded = true;
            break;
        }
        std::this_thread::sleep_for(kPoll);
    }
}
