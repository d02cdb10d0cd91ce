#include "platform/system/DeadlineClock.h"

#include <cerrno>
#include <ctime>
#include <pthread.h>
#include <sys/prctl.h>

namespace {

constexpr unsigned long kTimerSlackNs = 1;
constexpr int kRealTimePriorityAboveMin = 10;

timespec ToTimespec(ClockTime nNs) {
    constexpr ClockTime kNsPerSecond = 1'000'000'000;
    return timespec{static_cast<time_t>(nNs / kNsPerSecond), static_cast<long>(nNs % kNsPerSecond)};
}

} // namespace

ClockTime CDeadlineClock::Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<ClockTime>(now.tv_sec) * kNsPerSecond + now.tv_nsec;
}

CDeadlineClock::CDeadlineClock() {
    sem_init(&m_wake, 0, 0);
    m_thread = std::thread([this] { Run(); });
}

CDeadlineClock::~CDeadlineClock() {
    m_bQuit.store(true);
    sem_post(&m_wake);
    m_thread.join();
    sem_destroy(&m_wake);
}

void CDeadlineClock::Attach(IClockClient* pClient) {
    m_client.Swap(CRcuCell<IClockClient, CNotOwned>::Owner(pClient));
    Wake();
}

void CDeadlineClock::Detach(IClockClient* pClient) {
    if (m_client.Get() != pClient)
        return;
    m_client.Swap(nullptr);
    // A slice that read the client before it went may still run: it is short.
    m_client.Synchronize();
}

void CDeadlineClock::Wake() {
    sem_post(&m_wake);
}

void CDeadlineClock::OnRealTimeMessage(const MidiMessage& message) {
    if (m_inputRing.Push({Now(), message}))
        Wake();
}

std::size_t CDeadlineClock::TakeInput() {
    std::size_t nTaken = 0;
    TimedMidiMessage input;
    // What is left over is taken by the wake-ups its own pushes posted.
    while (nTaken < m_sliceInput.size() && m_inputRing.Pop(input))
        m_sliceInput[nTaken++] = input;
    return nTaken;
}

void CDeadlineClock::Run() {
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + kRealTimePriorityAboveMin;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    // The kernel may otherwise let a normal thread's wake-up slip by up to 50 us to batch timers.
    prctl(PR_SET_TIMERSLACK, kTimerSlackNs);

    ClockTime nNext = kNever;
    while (!m_bQuit.load()) {
        int nResult = 0;
        if (nNext == kNever) {
            nResult = sem_wait(&m_wake);
        } else {
            const timespec deadline = ToTimespec(nNext);
            nResult = sem_clockwait(&m_wake, CLOCK_MONOTONIC, &deadline);
        }
        if (nResult != 0 && errno == EINTR)
            continue;
        // Woken or at the deadline: either way the client says what is due now and when next.
        const CRcuCell<IClockClient, CNotOwned>::CRead client(m_client);
        // Input taken with no client is dropped: no engine was there to judge it.
        const std::size_t nInput = TakeInput();
        if (IClockClient* pClient = client.Get()) {
            const ClockTime nNow = Now();
            CClockSlice slice(this, CClockSlice::Kind::Moment, nNow, nNow, kNsPerSecond,
                              std::span<const TimedMidiMessage>(m_sliceInput.data(), nInput));
            const CClockSlice::CRunning running(slice);
            nNext = pClient->OnSlice(slice);
        } else {
            nNext = kNever;
        }
    }
}
