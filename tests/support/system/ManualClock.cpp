/*
 * Each run of the client goes through Run, which builds one slice, hands it to OnSlice and keeps
 * the deadline that comes back. Attach, Wake, Tick, RunCycle and real-time input differ in the
 * time span and input they pass. The constructor saves what it replaces and the destructor
 * restores it, so nested clocks must end in reverse order.
 */
#include "support/system/ManualClock.h"

namespace {
CManualClock* g_pActive = nullptr;
// A start far from zero, so that nothing passes by counting from zero by accident.
constexpr ClockTime kFirstNow = 1'000'000'000'000;
} // namespace

// Only a deadline clock installs itself as the timer clock; either kind becomes the active one.
CManualClock::CManualClock(Kind kind)
    : m_kind(kind), m_nNow(kFirstNow),
      m_pPreviousTimerClock(kind == Kind::Deadline ? SetTimerClock(this) : InstalledTimerClock()),
      m_pPreviousActive(g_pActive) {
    g_pActive = this;
}

CManualClock::~CManualClock() {
    if (m_kind == Kind::Deadline)
        SetTimerClock(m_pPreviousTimerClock);
    g_pActive = m_pPreviousActive;
}

CManualClock* CManualClock::Active() {
    return g_pActive;
}

void CManualClock::Attach(IClockClient* pClient) {
    m_pClient = pClient;
    Wake();
}

void CManualClock::Detach(IClockClient* pClient) {
    if (m_pClient == pClient)
        m_pClient = nullptr;
}

void CManualClock::Wake() {
    // A command given from inside a run is taken by that run's client when it looks next.
    if (m_bRunning || !m_pClient)
        return;
    // Both branches make a slice of no length, so a command takes effect without time moving on.
    if (m_kind == Kind::Deadline)
        Run(m_nNow, m_nNow, {});
    else
        RunCycle(0);
}

void CManualClock::OnRealTimeMessage(const MidiMessage& message) {
    if (m_bRunning || !m_pClient)
        return;
    const TimedMidiMessage input{m_nNow, message};
    Run(m_nNow, m_nNow, {&input, 1});
}

bool CManualClock::Tick() {
    if (!m_pClient || m_nNext == kNever || m_kind != Kind::Deadline)
        return false;
    // Advance may have passed the deadline, and time must not go back: at 500 with a deadline of
    // 300, the client runs at 500.
    m_nNow = std::max(m_nNow, m_nNext);
    Run(m_nNow, m_nNow, {});
    return true;
}

void CManualClock::Ticks(int n) {
    for (int i = 0; i < n; ++i)
        Tick();
}

void CManualClock::RunCycle(std::int64_t nFrames, std::span<const TimedMidiMessage> input) {
    if (!m_pClient)
        return;
    const ClockTime nStart = m_nNow;
    Run(nStart, nStart + nFrames, input);
    m_nNow = nStart + nFrames;
}

void CManualClock::Run(ClockTime nStart, ClockTime nEnd, std::span<const TimedMidiMessage> input) {
    const std::int64_t nUnits = m_kind == Kind::Deadline ? kNsPerSecond : kSampleRate;
    CClockSlice slice(
        this, m_kind == Kind::Deadline ? CClockSlice::Kind::Moment : CClockSlice::Kind::Cycle,
        nStart, nEnd, nUnits, input);
    const CClockSlice::CRunning running(slice);
    slice.SetTransport(m_pTransport);
    slice.SetLatencies(m_nPlaybackLatency, m_nCaptureLatency);
    if (m_bHostTime && m_kind == Kind::Audio)
        slice.SetHostTime(HeardAt(nStart), kMicrosPerFrame);
    // While this is set, a Wake from inside OnSlice returns at once instead of starting a second,
    // nested run.
    m_bRunning = true;
    m_nNext = m_pClient->OnSlice(slice);
    if (m_pTransport) {
        // As JACK asks its timebase master, after the cycle, for the next one's first frame.
        MusicalPosition lead;
        const bool bLeads = m_pTransport->Lead() == TransportLead::Leading;
        // The client is asked for the next position only while it leads; otherwise EndCycle gets
        // null.
        if (bLeads)
            lead = m_pClient->MusicAt(nEnd, m_pTransport->FrameAfter(nEnd - nStart));
        m_pTransport->EndCycle(nEnd - nStart, bLeads ? &lead : nullptr);
    }
    m_bRunning = false;
}
