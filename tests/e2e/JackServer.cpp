/*
 * Runs jackd as a child process and follows it through m_pid, which is -1 when there is no child
 * to signal or reap. Start spawns it and WaitUntilReady probes it until a client can open; a
 * failure on the way leaves its reason in m_why. Whatever reaps the child also resets m_pid, so
 * Kill can be called again after StopWith or a failed start and does nothing.
 */
#include "e2e/JackServer.h"

#include <jack/jack.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves it to the program to declare this.
extern char** environ;

namespace {
constexpr auto kStartTimeout = std::chrono::seconds(10);
constexpr auto kStopTimeout = std::chrono::seconds(5);
constexpr auto kPoll = std::chrono::milliseconds(50);

constexpr std::size_t kReasonLines = 3;

// Probes fail while the server is still coming up, and libjack would print each failure.
void QuietJack(const char*) {}

// The last few lines jackd wrote to its log, as ": line; line", or nothing.
std::string JackdSaid(const std::string& logPath) {
    // A log that cannot be opened gives no lines, and so an empty result.
    std::ifstream log(logPath);
    std::deque<std::string> lines;
    for (std::string line; std::getline(log, line);) {
        if (line.empty())
            continue;
        lines.push_back(line);
        // Keeps a sliding window: of lines a, b, c and d, the result is ": b; c; d".
        if (lines.size() > kReasonLines)
            lines.pop_front();
    }
    std::string said;
    for (const std::string& line : lines)
        said += (said.empty() ? ": " : "; ") + line;
    return said;
}
} // namespace

CJackServer::CJackServer(int nPeriodFrames) : m_nPeriodFrames(nPeriodFrames) {
    // Without a slot there is no name to run under, so nothing is started and the slot's reason is
    // passed on.
    if (!m_slot.IsHeld()) {
        m_why = m_slot.Why();
        return;
    }
    m_name = m_slot.Name();
    // Clients of this process, RtMidi's included, find the server by this name.
    setenv("JACK_DEFAULT_SERVER", m_name.c_str(), 1);
    jack_set_error_function(QuietJack);
    jack_set_info_function(QuietJack);
    Start();
}

void CJackServer::Start() {
    // The strings own the writable characters argv points to, so they must live until the spawn
    // call returns.
    std::string args[] = {"jackd", "--no-realtime",
                          "-n",    m_name,
                          "-d",    "dummy",
                          "-r",    std::to_string(kSampleRate),
                          "-p",    std::to_string(m_nPeriodFrames)};
    char* argv[std::size(args) + 1];
    for (std::size_t i = 0; i < std::size(args); ++i)
        argv[i] = args[i].data();
    argv[std::size(args)] = nullptr;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // jackd's complaints are kept for the reason of a failed start.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, m_slot.LogPath().c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int nError = posix_spawnp(&m_pid, "jackd", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (nError != 0) {
        // posix_spawnp returns its error and may leave the pid unspecified, so it is reset before
        // Kill could signal it.
        m_pid = -1;
        m_why = std::string("jackd could not be started: ") + std::strerror(nError);
        return;
    }
    m_slot.RecordServer(m_pid);
    m_bRunning = WaitUntilReady();
    if (!m_bRunning)
        Kill();
}

CJackServer::~CJackServer() {
    Kill();
}

// The wait has no limit, so the signal must be one that ends the server. A frozen server ends on
// SIGKILL, but holds SIGTERM back until it is thawed.
void CJackServer::StopWith(int nSignal) {
    if (m_pid <= 0)
        return;
    kill(m_pid, nSignal);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    m_bRunning = false;
}

void CJackServer::Freeze() {
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGSTOP);
    // kill() only queues the signal: on a busy machine the server could still answer a request
    // made right after it. Once waitpid reports the stop, no thread of the server runs.
    int nStatus = 0;
    // WUNTRACED makes waitpid report a child that has stopped, not just one that has ended. A wait
    // interrupted by a signal is taken up again.
    while (waitpid(m_pid, &nStatus, WUNTRACED) < 0 && errno == EINTR) {
    }
}

void CJackServer::Thaw() {
    if (m_pid > 0)
        kill(m_pid, SIGCONT);
}

bool CJackServer::Restart() {
    Kill();
    // Start sets a reason only on failure, so an old one would otherwise outlive a good restart.
    m_why.clear();
    Start();
    return m_bRunning;
}

bool CJackServer::WaitUntilReady() {
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int nStatus = 0;
        // WNOHANG gives 0 while the server runs. Its pid means it has ended and been reaped, so
        // the failure is told at once, not after the full timeout.
        if (waitpid(m_pid, &nStatus, WNOHANG) == m_pid) {
            m_pid = -1;
            m_why = "jackd exited at start" + JackdSaid(m_slot.LogPath());
            return false;
        }
        jack_status_t status;
        // JackNoStartServer keeps libjack from launching a server of its own, which would make the
        // probe succeed for the wrong one. JackServerName makes it read the name passed last.
        if (jack_client_t* pClient = jack_client_open(
                "vortiplex-probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                &status, m_name.c_str())) {
            jack_client_close(pClient);
            return true;
        }
        std::this_thread::sleep_for(kPoll);
    }
    m_why = "jackd did not answer within 10 s" + JackdSaid(m_slot.LogPath());
    return false;
}

// Asks with SIGTERM first and polls for the end, so that jackd can clean up; past the limit it is
// forced.
void CJackServer::Kill() {
    if (m_pid <= 0)
        return;
    Thaw(); // a frozen server takes no SIGTERM until it runs again
    kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(kPoll);
    }
    // SIGKILL cannot be caught or ignored, so this wait needs no deadline.
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}
