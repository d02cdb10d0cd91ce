/*
 * Turns a Unix signal into a call of m_onEnd from the event loop. OnSignal writes one byte into a
 * pipe, the notifier on its read end fires, and OnReadable empties the pipe and calls back. The
 * pipe is global because a signal handler is given no object.
 */
#include "ui/EndSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> kEndSignals = {SIGTERM, SIGINT, SIGHUP};

// Read end, write end; -1 while no object lives.
int g_anPipe[2] = {-1, -1};

// Async-signal-safe: write() alone, errno kept for the code the signal interrupted. A full pipe
// already holds a signal to read.
void OnSignal(int nSignal) {
    const int nSavedErrno = errno;
    const auto byte = static_cast<unsigned char>(nSignal);
    [[maybe_unused]] const ssize_t nWritten = ::write(g_anPipe[1], &byte, 1);
    errno = nSavedErrno;
}

void SetDefaultActions() {
    for (const int nSignal : kEndSignals)
        std::signal(nSignal, SIG_DFL);
}

} // namespace

CEndSignals::CEndSignals(std::function<void()> onEnd) : m_onEnd(std::move(onEnd)) {
    // Non-blocking at both ends: the handler's write must not stall, and OnReadable's loop ends
    // when a read finds the pipe empty.
    if (::pipe2(g_anPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_anPipe[0] = g_anPipe[1] = -1;
        return;
    }
    m_pNotifier = std::make_unique<QSocketNotifier>(g_anPipe[0], QSocketNotifier::Read);
    QObject::connect(m_pNotifier.get(), &QSocketNotifier::activated, [this] { OnReadable(); });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND resets only the signal that arrived; OnReadable resets the other two.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int nSignal : kEndSignals)
        ::sigaction(nSignal, &action, nullptr);
}

CEndSignals::~CEndSignals() {
    if (g_anPipe[0] < 0)
        return;
    // Before the pipe closes, or a late signal would write to a closed descriptor.
    SetDefaultActions();
    m_pNotifier.reset();
    ::close(g_anPipe[0]);
    ::close(g_anPipe[1]);
    g_anPipe[0] = g_anPipe[1] = -1;
}

void CEndSignals::OnReadable() {
    constexpr std::size_t kReadBytes = 16;
    std::array<unsigned char, kReadBytes> heard{};
    while (::read(g_anPipe[0], heard.data(), heard.size()) > 0) {
    }
    SetDefaultActions();
    m_pNotifier->setEnabled(false);
    m_onEnd();
}
