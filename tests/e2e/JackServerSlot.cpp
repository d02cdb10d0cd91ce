/*
 * Claims a numbered name by locking its file, then uses that same file as a one-line pid record.
 * The constructor sweeps the names in order until one locks, and the winner stops the jackd left
 * on record before its caller can start a new one. The descriptor is the whole state of ownership:
 * while it is -1, nothing is recorded and the destructor leaves the files alone.
 */
#include "e2e/JackServerSlot.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
constexpr auto kPoll = std::chrono::milliseconds(100);
// A killed server is gone once its parent (init, for a server whose test was killed) reaps it;
// until then jackd counts its name as taken.
constexpr auto kLeftoverTimeout = std::chrono::seconds(10);
constexpr std::size_t kPidChars = 32;

// True when the process is a jackd serving the given name: a recorded pid may since have been
// given to another program.
bool IsJackdNamed(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    const std::string cmdline{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> args;
    // NUL bytes separate the arguments: "jackd\0-n\0vxtest0\0" gives three entries, and a last
    // argument without a NUL runs to the end.
    for (std::size_t nAt = 0; nAt < cmdline.size();) {
        const std::size_t nEnd = cmdline.find('\0', nAt);
        args.push_back(cmdline.substr(nAt, nEnd - nAt));
        nAt = nEnd == std::string::npos ? cmdline.size() : nEnd + 1;
    }
    // No arguments means the process has gone or is a zombie, whose command line reads empty.
    if (args.empty() || !(args[0] == "jackd" || args[0].ends_with("/jackd")))
        return false;
    for (std::size_t i = 1; i + 1 < args.size(); ++i)
        if ((args[i] == "-n" || args[i] == "--name") && args[i + 1] == name)
            return true;
    return false;
}
} // namespace

CJackServerSlot::CJackServerSlot(const std::string& dir, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        for (int nSlot = 0; nSlot < kSlotCount; ++nSlot) {
            if (TryTake(dir, nSlot)) {
                StopLeftoverServer();
                return;
            }
        }
        // Checked after a full sweep, so a wait of zero still tries each name once.
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(kPoll);
    }
    if (m_why.empty())
        m_why = "every JACK server name (" + std::string(kNamePrefix) + "0 to " + kNamePrefix +
                std::to_string(kSlotCount - 1) + ") stayed in use by other test runs";
}

CJackServerSlot::~CJackServerSlot() {
    if (m_fd < 0)
        return;
    // Emptied while the lock is still held: after the close, the file may already carry the next
    // holder's pid.
    RecordServer(0);
    close(m_fd); // releases the lock
}

bool CJackServerSlot::TryTake(const std::string& dir, int nSlot) {
    const std::string name = kNamePrefix + std::to_string(nSlot);
    const std::string path = dir + "/" + name + ".lock";
    // Close-on-exec: a jackd that inherited the descriptor would hold the lock after its test died.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        m_why = path + " could not be opened: " + std::strerror(errno);
        return false;
    }
    // The lock belongs to this open of the file, so a second slot in the same process is refused
    // too.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    m_fd = fd;
    m_name = name;
    m_logPath = dir + "/" + name + ".log";
    m_why.clear();
    return true;
}

bool CJackServerSlot::RecordServer(pid_t pid) {
    if (m_fd < 0)
        return false;
    const std::string text = pid > 0 ? std::to_string(pid) + "\n" : std::string();
    return ftruncate(m_fd, 0) == 0 && (text.empty() || pwrite(m_fd, text.data(), text.size(), 0) ==
                                                           static_cast<ssize_t>(text.size()));
}

void CJackServerSlot::StopLeftoverServer() {
    char text[kPidChars] = {};
    // One byte is left unread, so the text stays terminated for strtol; an empty file gives pid 0.
    const ssize_t nRead = pread(m_fd, text, sizeof text - 1, 0);
    const pid_t pid = nRead > 0 ? static_cast<pid_t>(std::strtol(text, nullptr, 10)) : 0;
    RecordServer(0);
    if (pid <= 0 || !IsJackdNamed(pid, m_name))
        return;
    kill(pid, SIGKILL);
    const auto deadline = std::chrono::steady_clock::now() + kLeftoverTimeout;
    // Signal 0 only tests that the pid exists. On a timeout the name stays held all the same.
    while (kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kPoll);
}
