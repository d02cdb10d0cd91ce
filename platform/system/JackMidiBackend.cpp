#include "platform/system/JackMidiBackend.h"

#include "platform/system/RealTimeScope.h"

#include <jack/midiport.h>
#include <jack/transport.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long closing a device waits for what was sent to it to be written out: the latency of the
// longest period there is (4096 frames, 85 ms at 48 kHz) for the ring and two cycles more, and a
// margin. The wait ends sooner when the server stops running cycles.
constexpr auto kDrainTimeout = 400ms;
constexpr auto kDrainPoll = 1ms;
// A connection carries what was written in a cycle only once that cycle has run to its end.
constexpr std::uint64_t kCyclesToDeliver = 2;
// A cycle begins at least once a period: none for a period and this margin means a server that
// runs none now, and a close does not wait for them. The margin is for a machine under load,
// whose cycles come late: taken for stalled, a cycle that is only late would cut off the
// note-offs of a device being closed (with 5 ms, 2 looks in 2000 at a period of 256 frames on a
// loaded machine found a running server stalled).
constexpr auto kStallMargin = 12ms;
constexpr std::int64_t kUsPerSecond = 1000000;

void Quiet(const char*) {}

} // namespace

std::shared_ptr<IMidiBackend> CJackMidiBackend::Make(const std::string& clientName) {
    std::shared_ptr<CJackMidiBackend> pBackend = Open(clientName);
    // Only a quick no is waited for: a server that answers later, or not at all, is there.
    pBackend->m_server.WaitUntilDone(kFirstAnswerLimit);
    if (pBackend->HasAnswered() && !pBackend->IsConnected())
        return nullptr;
    return pBackend;
}

std::shared_ptr<CJackMidiBackend> CJackMidiBackend::Open(const std::string& clientName) {
    return std::shared_ptr<CJackMidiBackend>(new CJackMidiBackend(clientName), End);
}

CJackMidiBackend::CJackMidiBackend(std::string clientName) : m_clientName(std::move(clientName)) {
    // libjack would otherwise report every failed connection on the terminal.
    jack_set_error_function(Quiet);
    jack_set_info_function(Quiet);
    m_bListsAsked = true;
    m_server.Post([this] {
        OpenClient();
        m_bAnswered = true;
        PublishLists();
    });
    m_watchdog = std::thread([this] { WatchCycles(); });
}

void CJackMidiBackend::End(CJackMidiBackend* pBackend) {
    {
        std::lock_guard watchLock(pBackend->m_watchMutex);
        pBackend->m_bWatchEnd = true;
    }
    pBackend->m_watchWake.notify_one();
    pBackend->m_watchdog.join();
    // No new client from here on, whatever a look at the lists queued.
    pBackend->m_bEnding = true;
    // The client's callbacks use this object: it goes only once the client has.
    pBackend->m_server.Post([pBackend] { pBackend->CloseClient(); });
    if (pBackend->m_server.WaitUntilDone(kEndLimit)) {
        delete pBackend;
        return;
    }
    // A server that does not answer holds the close: the worker deletes the backend once it has
    // answered, or the process ends first, which lets the client go with it.
    pBackend->m_server.Post([pBackend] { delete pBackend; });
}

CJackMidiBackend::~CJackMidiBackend() = default;

// Its own thread: every quarter second, whether the server still runs cycles for our client.
void CJackMidiBackend::WatchCycles() {
    constexpr auto kLook = std::chrono::milliseconds(250);
    std::uint64_t nLastCycles = m_nCycles.load();
    auto lastProgress = std::chrono::steady_clock::now();
    std::uint64_t nLastRolling = m_nRollingCycles.load();
    std::uint64_t nLastCalls = m_nTimebaseCalls.load();
    std::unique_lock watchLock(m_watchMutex);
    while (!m_watchWake.wait_for(watchLock, kLook, [this] { return m_bWatchEnd; })) {
        const std::uint64_t nCycles = m_nCycles.load();
        const auto now = std::chrono::steady_clock::now();
        // A request the server has not answered (the first open among them) says as much as
        // cycles that stopped.
        if (m_server.IsBehind(kSilentServerLimit)) {
            ServerGone();
        } else if (nCycles != nLastCycles || !m_bClientOpen.load() || m_bServerGone.load()) {
            nLastCycles = nCycles;
            lastProgress = now;
        } else if (now - lastProgress >= kSilentServerLimit) {
            ServerGone();
        }
        WatchLead(nLastRolling, nLastCalls);
        if (m_bListsWanted.load() && !IsPausingAfterFailedOpen()) {
            m_bListsWanted = false;
            AskForLists();
        }
    }
}

void CJackMidiBackend::WatchLead(std::uint64_t& nLastRolling, std::uint64_t& nLastCalls) {
    // A look of the watchdog: an ask the worker has been on longer than this is not answered yet.
    constexpr auto kLook = std::chrono::milliseconds(250);
    // Two rolling cycles with no call: one may have rolled before the master's first call.
    constexpr std::uint64_t kRollingWithoutCall = 2;
    const std::uint64_t nRolling = m_nRollingCycles.load();
    const std::uint64_t nCalls = m_nTimebaseCalls.load();
    if (m_lead.load() == TransportLead::Leading && nCalls == nLastCalls &&
        nRolling - nLastRolling >= kRollingWithoutCall) {
        // Taken over: the lead is asked for again, conditionally, once the other lets go.
        TransportLead expected = TransportLead::Leading;
        m_lead.compare_exchange_strong(expected, TransportLead::Waiting);
    }
    nLastRolling = nRolling;
    nLastCalls = nCalls;
    // Asked again behind whatever the worker has to do, never piled up behind a call the
    // server has not answered.
    if (m_lead.load() == TransportLead::Waiting && !m_bServerGone.load() &&
        !m_server.IsBehind(kLook))
        m_server.Post([this] { TryLead(); });
}

bool CJackMidiBackend::IsConnected() const {
    return m_bClientOpen.load() && !m_bServerGone.load();
}

std::size_t CJackMidiBackend::DroppedCount() const {
    return m_nUnsent.load(std::memory_order_relaxed);
}

// The server's side, on the worker.

bool CJackMidiBackend::IsClientLive() const {
    return m_pClient && !m_bServerGone.load();
}

bool CJackMidiBackend::OpenClient() {
    jack_status_t status;
    m_pClient = jack_client_open(m_clientName.c_str(), JackNoStartServer, &status);
    if (!m_pClient)
        return false;
    m_pOutPort =
        jack_port_register(m_pClient, kOutputPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    m_pInPort =
        jack_port_register(m_pClient, kInputPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(m_pClient, OnProcess, this);
    jack_set_latency_callback(m_pClient, OnLatency, this);
    jack_set_port_registration_callback(m_pClient, OnPortRegistration, this);
    MeasureRawClockOffset();
    jack_on_info_shutdown(m_pClient, OnShutdown, this);
    // Nothing consumes the ring until activation; what waited there was for the old client.
    m_nSampleRate = jack_get_sample_rate(m_pClient);
    m_nFrameHigh = 0;
    m_nLastFrame = 0;
    for (TimedMidiMessage dropped; m_otherRing.Pop(dropped);) {
    }
    // The old client's devices are not the new one's: what was sent to them and the old
    // client's sinks hear nothing of the new one's cycles; the user-interface thread forgets
    // them once it sees the new generation.
    for (Output& output : m_outSlots)
        output.bOpen = false;
    for (Input& input : m_inputSlots) {
        input.pSink = nullptr;
        input.bStarted = false;
    }
    m_bServerGone = false;
    if (!m_pOutPort || !m_pInPort || jack_activate(m_pClient) != 0) {
        jack_client_close(m_pClient);
        m_pClient = nullptr;
        return false;
    }
    m_nClientGeneration.fetch_add(1);
    m_bClientOpen = true;
    // A lead asked of the server that went is asked of this one.
    TryLead();
    return true;
}

double CJackMidiBackend::RawMicrosNow() {
    constexpr double kUsPerSecond = 1e6;
    constexpr double kNsPerUs = 1e3;
    timespec raw{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &raw);
    return static_cast<double>(raw.tv_sec) * kUsPerSecond +
           static_cast<double>(raw.tv_nsec) / kNsPerUs;
}

void CJackMidiBackend::MeasureRawClockOffset() {
    // JACK's clock is the raw monotonic one on Linux, but may be another: the two read side by
    // side, the offset from JACK's to the raw clock kept for the host times of the cycles.
    const double dRaw = RawMicrosNow();
    const jack_time_t uJack = jack_get_time();
    m_nRawClockOffsetUs.store(std::llround(dRaw) - static_cast<std::int64_t>(uJack),
                              std::memory_order_relaxed);
}

void CJackMidiBackend::CloseClient() {
    if (!m_pClient)
        return;
    m_bClientOpen = false;
    if (!m_bServerGone.load())
        jack_deactivate(m_pClient);
    // After a shutdown the client still has to be closed, and its threads are gone already.
    jack_client_close(m_pClient);
    m_pClient = nullptr;
    m_pOutPort = nullptr;
    m_pInPort = nullptr;
    // The client's cycles are over, and its ports went with it: a source attached to it is
    // rendered no more, as a new client's cycles find no ports to render it into.
    m_apAudioPorts.fill(nullptr);
    m_audioPorts.Swap(nullptr);
    // The timebase went with the client.
    m_lead = m_bWantLead.load() ? TransportLead::Waiting : TransportLead::Off;
}

void CJackMidiBackend::Reconnect() {
    if (IsClientLive() || m_bEnding.load())
        return;
    // The dead client is closed before a new one is tried: libjack cannot close a client of a
    // vanished server once an open has failed after it.
    CloseClient();
    if (!OpenClient())
        m_nFailedOpenAt = CBoundedWorker::Clock::now().time_since_epoch().count();
}

bool CJackMidiBackend::IsPausingAfterFailedOpen() const {
    const CBoundedWorker::Clock::rep nFailedAt = m_nFailedOpenAt.load();
    return nFailedAt != 0 &&
           CBoundedWorker::Clock::now() -
                   CBoundedWorker::Clock::time_point(CBoundedWorker::Clock::duration(nFailedAt)) <
               kReconnectPause;
}

// The lists as the server has them now; none without a client. The listener hears of a change,
// and of lists that were not known before.
void CJackMidiBackend::PublishLists() {
    m_bListsAsked = false;
    if (m_bEnding.load())
        return;
    std::vector<std::string> outputs;
    std::vector<std::string> inputs;
    if (IsClientLive()) {
        outputs = OtherPorts(JackPortIsInput);
        inputs = OtherPorts(JackPortIsOutput);
    }
    bool bChanged = !m_bListsKnown.load();
    {
        std::lock_guard lock(m_knownMutex);
        bChanged = bChanged || outputs != m_knownOutputs || inputs != m_knownInputs;
        m_knownOutputs = std::move(outputs);
        m_knownInputs = std::move(inputs);
    }
    m_bListsKnown = true;
    if (bChanged)
        ReportMidiDevicesChanged();
}

void CJackMidiBackend::AskForLists() {
    if (m_bEnding.load() || m_bListsAsked.exchange(true))
        return;
    // Of the worker's state, only what it publishes: this runs on the user-interface thread and
    // the watchdog's.
    if (!IsConnected()) {
        if (IsPausingAfterFailedOpen()) {
            m_bListsWanted = true;
            m_bListsAsked = false;
            return;
        }
        m_bListsKnown = false;
    }
    m_server.Post([this] {
        Reconnect();
        PublishLists();
    });
}

// On libjack's notification thread: a port of ours or another client's came or went. The lists
// are read again; a client that is dead by then is replaced only when someone looks at them.
void CJackMidiBackend::OnPortRegistration(jack_port_id_t, int, void* pArg) {
    auto* self = static_cast<CJackMidiBackend*>(pArg);
    if (self->m_bEnding.load() || self->m_bPortsChanged.exchange(true))
        return;
    self->m_server.Post([self] {
        self->m_bPortsChanged = false;
        if (self->IsClientLive())
            self->PublishLists();
    });
}

std::vector<std::string> CJackMidiBackend::OtherPorts(unsigned long nFlags) const {
    std::vector<std::string> names;
    const char** ppNames = jack_get_ports(m_pClient, nullptr, JACK_DEFAULT_MIDI_TYPE, nFlags);
    if (!ppNames)
        return names;
    for (const char** pp = ppNames; *pp; ++pp) {
        jack_port_t* pPort = jack_port_by_name(m_pClient, *pp);
        if (pPort && !jack_port_is_mine(m_pClient, pPort))
            names.emplace_back(*pp);
    }
    jack_free(ppNames);
    return names;
}

int CJackMidiBackend::ConnectOnServer(const std::string& source, bool bFromUs) {
    if (!IsClientLive())
        return -1;
    return bFromUs ? jack_connect(m_pClient, jack_port_name(m_pOutPort), source.c_str())
                   : jack_connect(m_pClient, source.c_str(), jack_port_name(m_pInPort));
}

void CJackMidiBackend::DisconnectOnServer(const std::string& other, bool bFromUs) {
    if (!IsClientLive())
        return;
    if (bFromUs)
        jack_disconnect(m_pClient, jack_port_name(m_pOutPort), other.c_str());
    else
        jack_disconnect(m_pClient, other.c_str(), jack_port_name(m_pInPort));
}

// The user-interface thread's side.

void CJackMidiBackend::CatchUpWithClient() {
    const int nGeneration = m_nClientGeneration.load();
    if (nGeneration == m_nSeenGeneration)
        return;
    m_nSeenGeneration = nGeneration;
    for (int nSlot = 0; nSlot < kMaxOpen; ++nSlot) {
        m_outSlots[nSlot].target.clear();
        m_inputSlots[nSlot].source.clear();
        StopListening(true, nSlot);
        StopListening(false, nSlot);
    }
}

void CJackMidiBackend::RefreshLists() {
    // A dead client is replaced behind whatever the worker has to do; the lists it reads then
    // come to the listener.
    if (!IsConnected())
        AskForLists();
    CatchUpWithClient();
    std::lock_guard lock(m_knownMutex);
    m_outputs = m_knownOutputs;
    m_inputs = m_knownInputs;
}

std::uint64_t CJackMidiBackend::Listen(bool bOutput, int nSlot, IDeviceOpenListener* pListener) {
    std::lock_guard lock(m_listenMutex);
    Request& request = (bOutput ? m_outRequests : m_inRequests)[nSlot];
    request = {pListener, ++m_nRequests};
    return request.nNumber;
}

// Once it returns, the slot's listener is told nothing more, and no telling is under way.
void CJackMidiBackend::StopListening(bool bOutput, int nSlot) {
    std::lock_guard lock(m_listenMutex);
    (bOutput ? m_outRequests : m_inRequests)[nSlot] = {};
}

void CJackMidiBackend::TellOpenDone(bool bOutput, int nSlot, std::uint64_t nNumber, int nResult) {
    std::lock_guard lock(m_listenMutex);
    Request& request = (bOutput ? m_outRequests : m_inRequests)[nSlot];
    if (request.nNumber != nNumber)
        return;
    if (request.pListener)
        request.pListener->OnDeviceOpenDone(nResult);
    request.pListener = nullptr;
}

int CJackMidiBackend::SlotOf(int nHandle) const {
    if (nHandle < 0 || nHandle / kMaxOpen != m_nSeenGeneration)
        return -1;
    return nHandle % kMaxOpen;
}

int CJackMidiBackend::OutputCount() {
    std::lock_guard lock(m_mutex);
    RefreshLists();
    return static_cast<int>(m_outputs.size());
}

bool CJackMidiBackend::OutputName(int nIndex, std::string& name) {
    std::lock_guard lock(m_mutex);
    if (nIndex < 0 || nIndex >= static_cast<int>(m_outputs.size()))
        return false;
    name = m_outputs[nIndex];
    return true;
}

int CJackMidiBackend::OpenOutput(int nIndex) {
    return RequestOutputSlot(nIndex, nullptr);
}

int CJackMidiBackend::RequestOutput(int nIndex, IDeviceOpenListener& listener) {
    const int nHandle = RequestOutputSlot(nIndex, &listener);
    if (nHandle < 0)
        listener.OnDeviceOpenDone(nHandle);
    return nHandle;
}

// A device of the lists as last read, connected on the worker; refused at once only when the
// lists have no such device (none at all without a client) or every slot is taken.
int CJackMidiBackend::RequestOutputSlot(int nIndex, IDeviceOpenListener* pListener) {
    std::lock_guard lock(m_mutex);
    CatchUpWithClient();
    if (!IsConnected() || nIndex < 0 || nIndex >= static_cast<int>(m_outputs.size()))
        return kOutputRefused;
    for (int nSlot = 0; nSlot < kMaxOpen; ++nSlot) {
        Output& output = m_outSlots[nSlot];
        if (!output.target.empty())
            continue;
        output.target = m_outputs[nIndex];
        const std::uint64_t nNumber = Listen(true, nSlot, pListener);
        const int nGeneration = m_nSeenGeneration;
        m_server.Post([this, nSlot, nNumber, nGeneration, target = output.target] {
            // A client opened anew meanwhile has none of the old one's devices.
            const int nError = m_nClientGeneration.load() == nGeneration
                                   ? ConnectOnServer(target, true)
                                   : kOutputRefused;
            const bool bOpened = nError == 0 || nError == EEXIST;
            {
                // Open only while still asked for: a close meanwhile took the slot back.
                std::lock_guard listenLock(m_listenMutex);
                if (m_outRequests[nSlot].nNumber == nNumber)
                    m_outSlots[nSlot].bOpen = bOpened;
            }
            TellOpenDone(true, nSlot, nNumber, bOpened ? 0 : kOutputRefused);
        });
        return MakeHandle(nSlot);
    }
    return kOutputRefused;
}

bool CJackMidiBackend::IsOutputOpen(int nHandle) const {
    return m_outSlots[nHandle % kMaxOpen].bOpen.load(std::memory_order_relaxed);
}

void CJackMidiBackend::Send(int nHandle, const MidiMessage& message) {
    // A device not yet connected has nobody to hear it; one on its way out must not hear what
    // is meant for the next.
    if (nHandle < 0 || message.Length() == 0 || !IsOutputOpen(nHandle))
        return;
    if (m_bServerGone.load(std::memory_order_relaxed)) {
        m_nUnsent.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // The engine, in this backend's cycle: at the frame it gave, in this very cycle.
    if (const CClockSlice* pSlice = CClockSlice::Current(); pSlice && pSlice->Clock() == this) {
        SendInCycle(*pSlice, message);
        return;
    }
    // Any other thread's messages are due now.
    if (!m_otherRing.Push({static_cast<ClockTime>(jack_get_time()), message}))
        m_nUnsent.fetch_add(1, std::memory_order_relaxed);
}

void CJackMidiBackend::SendInCycle(const CClockSlice& slice, const MidiMessage& message) {
    if (m_nCycleOutput == m_cycleOutput.size()) {
        m_nUnsent.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // The engine sends in time order; a time outside the cycle goes out at its nearer end.
    const ClockTime nOffset = std::clamp<ClockTime>(slice.Time() - slice.Start(), 0,
                                                    static_cast<ClockTime>(m_nCycleFrames) - 1);
    m_cycleOutput[m_nCycleOutput++] = {static_cast<jack_nframes_t>(nOffset), message};
}

IEngineClock* CJackMidiBackend::OutputClock(int nHandle) {
    std::lock_guard lock(m_mutex);
    return SlotOf(nHandle) >= 0 ? this : nullptr;
}

void CJackMidiBackend::Attach(IClockClient* pClient) {
    m_engine.Swap(CRcuCell<IClockClient, CNotOwned>::Owner(pClient));
}

void CJackMidiBackend::Detach(IClockClient* pClient) {
    if (m_engine.Get() != pClient)
        return;
    m_engine.Swap(nullptr);
    // A cycle that took the engine before it went may still run it: it is short and never
    // waits, and a server that stopped runs none.
    m_engine.Synchronize();
}

// How long cycles may stop before the server is taken to run none now: the period of the last
// cycle seen, and a margin.
Clock::duration CJackMidiBackend::StallLimit() const {
    const std::int64_t nRate = std::max<std::int64_t>(m_nSampleRate.load(), 1);
    const std::int64_t nPeriodUs = m_nPeriodFrames.load() * kUsPerSecond / nRate;
    return std::chrono::microseconds(nPeriodUs) + kStallMargin;
}

bool CJackMidiBackend::IsStalled() const {
    const std::int64_t nCycleStartUs = m_nCycleStartUs.load(std::memory_order_relaxed);
    if (!m_bClientOpen.load() || nCycleStartUs == 0)
        return false;
    const auto sinceCycle =
        std::chrono::microseconds(static_cast<std::int64_t>(jack_get_time()) - nCycleStartUs);
    return sinceCycle > StallLimit();
}

// Waits until what was sent has gone out: the ring empty and two more cycles run. A server that
// runs no cycles is waited for one period at most, and then not again until it runs one.
void CJackMidiBackend::WaitForOutputToDrain() {
    const std::uint64_t nCyclesAtStart = m_nCycles.load();
    if (!IsClientLive() || nCyclesAtStart == m_nCyclesAtStall || IsStalled())
        return;
    const auto start = Clock::now();
    const auto giveUp = start + kDrainTimeout;
    const auto stallLimit = StallLimit();
    std::uint64_t nCyclesSeen = nCyclesAtStart;
    auto lastCycle = start;
    for (;;) {
        const auto now = Clock::now();
        const std::uint64_t nCycles = m_nCycles.load();
        if (nCycles != nCyclesSeen) {
            nCyclesSeen = nCycles;
            lastCycle = now;
        }
        const bool bDrained =
            !m_otherRing.HasReady() && nCycles >= nCyclesAtStart + kCyclesToDeliver;
        if (bDrained || m_bServerGone.load() || now >= giveUp)
            return;
        if (now - lastCycle > stallLimit) {
            m_nCyclesAtStall = nCycles;
            return;
        }
        std::this_thread::sleep_for(kDrainPoll);
    }
}

bool CJackMidiBackend::IsTargetOpen(const std::string& target) const {
    return std::any_of(m_outSlots.begin(), m_outSlots.end(),
                       [&](const Output& output) { return output.target == target; });
}

void CJackMidiBackend::CloseOutput(int nHandle) {
    std::lock_guard lock(m_mutex);
    CatchUpWithClient();
    const int nSlot = SlotOf(nHandle);
    if (nSlot < 0 || m_outSlots[nSlot].target.empty())
        return;
    StopListening(true, nSlot);
    const std::string target = m_outSlots[nSlot].target;
    m_outSlots[nSlot].target.clear();
    // The note-offs of a loop just stopped are still on their way: the connection goes once they
    // are out, on the worker; a later connection to the same port is made after it, in order.
    const bool bShared = IsTargetOpen(target);
    m_server.Post([this, nSlot, target, bShared] {
        WaitForOutputToDrain();
        {
            std::lock_guard listenLock(m_listenMutex);
            if (m_outRequests[nSlot].nNumber == 0)
                m_outSlots[nSlot].bOpen = false;
        }
        if (!bShared)
            DisconnectOnServer(target, true);
    });
}

std::int64_t CJackMidiBackend::CycleSampleRate() {
    std::lock_guard lock(m_mutex);
    CatchUpWithClient();
    return IsConnected() ? m_nSampleRate.load() : 0;
}

// The source is in place at once; the cycles render it once the worker has its ports.
bool CJackMidiBackend::AttachAudioSource(IAudioSource* pSource, IDeviceOpenListener* pListener) {
    std::lock_guard lock(m_mutex);
    CatchUpWithClient();
    if (!pSource || m_audioSource.Get() || !IsConnected())
        return false;
    m_audioSource.Swap(CRcuCell<IAudioSource, CNotOwned>::Owner(pSource));
    std::uint64_t nNumber = 0;
    {
        std::lock_guard listenLock(m_listenMutex);
        nNumber = m_nSourceRequest = ++m_nRequests;
    }
    m_server.Post([this, pListener, nNumber] {
        const bool bRegistered = RegisterAudioPorts();
        if (bRegistered) {
            auto pPorts = std::make_unique<AudioPorts>();
            pPorts->apPorts = m_apAudioPorts;
            m_audioPorts.Swap(std::move(pPorts));
            // Only now: until a cycle renders them, the ports' buffers hold nothing anyone
            // should hear.
            ConnectAudioToPlayback();
        }
        std::lock_guard listenLock(m_listenMutex);
        if (m_nSourceRequest == nNumber && pListener)
            pListener->OnDeviceOpenDone(bRegistered ? 0 : kOutputNoAudio);
    });
    return true;
}

bool CJackMidiBackend::RegisterAudioPorts() {
    if (!IsClientLive())
        return false;
    for (std::size_t i = 0; i < kAudioPortNames.size(); ++i)
        m_apAudioPorts[i] = jack_port_register(m_pClient, kAudioPortNames[i],
                                               JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (std::find(m_apAudioPorts.begin(), m_apAudioPorts.end(), nullptr) != m_apAudioPorts.end()) {
        UnregisterAudioPorts();
        return false;
    }
    return true;
}

void CJackMidiBackend::ConnectAudioToPlayback() {
    if (!IsClientLive() || !m_apAudioPorts[0])
        return;
    const char** ppPlayback = jack_get_ports(m_pClient, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                             JackPortIsPhysical | JackPortIsInput);
    if (!ppPlayback)
        return;
    // A connection that fails leaves the port for the user to connect.
    for (std::size_t i = 0; i < m_apAudioPorts.size() && ppPlayback[0]; ++i) {
        const char* pszTarget = i > 0 && ppPlayback[1] ? ppPlayback[1] : ppPlayback[0];
        jack_connect(m_pClient, jack_port_name(m_apAudioPorts[i]), pszTarget);
    }
    jack_free(ppPlayback);
}

void CJackMidiBackend::DetachAudioSource(IAudioSource* pSource) {
    std::lock_guard lock(m_mutex);
    if (!pSource || m_audioSource.Get() != pSource)
        return;
    {
        // Nobody is told of an attach still under way.
        std::lock_guard listenLock(m_listenMutex);
        m_nSourceRequest = 0;
    }
    m_audioSource.Swap(nullptr);
    // A cycle that took the source before it went may still render it: it is short and never
    // waits, and a server that stopped runs none. The cycles write silence into the ports from
    // now on (a port no cycle writes would play its last buffer again and again), until the
    // worker has taken them away.
    m_audioSource.Synchronize();
    m_server.Post([this] {
        m_audioPorts.Swap(nullptr);
        m_audioPorts.Synchronize();
        UnregisterAudioPorts();
    });
}

void CJackMidiBackend::UnregisterAudioPorts() {
    for (jack_port_t*& pPort : m_apAudioPorts) {
        if (pPort && IsClientLive())
            jack_port_unregister(m_pClient, pPort);
        pPort = nullptr;
    }
    m_nAudioLatency.store(0, std::memory_order_relaxed);
}

void CJackMidiBackend::RenderAudio(jack_nframes_t nFrames, ClockTime nCycleStart) {
    // A client opened anew after its server went has no ports for a source the old one had.
    const CRcuCell<AudioPorts>::CRead ports(m_audioPorts);
    if (!ports.Get())
        return;
    const auto buffer = [&](jack_port_t* pPort) {
        return std::span(static_cast<float*>(jack_port_get_buffer(pPort, nFrames)), nFrames);
    };
    const std::span<float> left = buffer(ports->apPorts[0]);
    const std::span<float> right = buffer(ports->apPorts[1]);
    const CRcuCell<IAudioSource, CNotOwned>::CRead source(m_audioSource);
    if (source.Get()) {
        source->RenderCycle(nCycleStart, left, right);
    } else {
        std::fill(left.begin(), left.end(), 0.0F);
        std::fill(right.begin(), right.end(), 0.0F);
    }
}

int CJackMidiBackend::InputCount() {
    std::lock_guard lock(m_mutex);
    RefreshLists();
    return static_cast<int>(m_inputs.size());
}

bool CJackMidiBackend::InputName(int nIndex, std::string& name) {
    std::lock_guard lock(m_mutex);
    if (nIndex < 0 || nIndex >= static_cast<int>(m_inputs.size()))
        return false;
    name = m_inputs[nIndex];
    return true;
}

int CJackMidiBackend::OpenInput(int nIndex, IMidiInputSink* pSink) {
    return RequestInputSlot(nIndex, pSink, nullptr);
}

int CJackMidiBackend::RequestInput(int nIndex, IMidiInputSink* pSink,
                                   IDeviceOpenListener& listener) {
    const int nHandle = RequestInputSlot(nIndex, pSink, &listener);
    if (nHandle >= 0)
        StartInput(nHandle);
    else
        listener.OnDeviceOpenDone(nHandle);
    return nHandle;
}

// As RequestOutputSlot: connected on the worker, the sink hearing what comes once it is.
int CJackMidiBackend::RequestInputSlot(int nIndex, IMidiInputSink* pSink,
                                       IDeviceOpenListener* pListener) {
    std::lock_guard lock(m_mutex);
    CatchUpWithClient();
    if (!pSink || !IsConnected() || nIndex < 0 || nIndex >= static_cast<int>(m_inputs.size()))
        return kOutputRefused;
    for (int nSlot = 0; nSlot < kMaxOpen; ++nSlot) {
        Input& input = m_inputSlots[nSlot];
        if (!input.source.empty())
            continue;
        input.source = m_inputs[nIndex];
        input.bStarted = false;
        input.pSink = pSink;
        const std::uint64_t nNumber = Listen(false, nSlot, pListener);
        const int nGeneration = m_nSeenGeneration;
        m_server.Post([this, nSlot, nNumber, nGeneration, source = input.source] {
            const int nError = m_nClientGeneration.load() == nGeneration
                                   ? ConnectOnServer(source, false)
                                   : kOutputRefused;
            const bool bOpened = nError == 0 || nError == EEXIST;
            TellOpenDone(false, nSlot, nNumber, bOpened ? 0 : kOutputRefused);
        });
        return MakeHandle(nSlot);
    }
    return kOutputRefused;
}

bool CJackMidiBackend::StartInput(int nHandle) {
    std::lock_guard lock(m_mutex);
    CatchUpWithClient();
    const int nSlot = SlotOf(nHandle);
    if (nSlot < 0 || m_inputSlots[nSlot].source.empty())
        return false;
    m_inputSlots[nSlot].bStarted = true;
    return true;
}

void CJackMidiBackend::CloseInput(int nHandle) {
    std::lock_guard lock(m_mutex);
    CatchUpWithClient();
    const int nSlot = SlotOf(nHandle);
    if (nSlot < 0 || m_inputSlots[nSlot].source.empty())
        return;
    StopListening(false, nSlot);
    Input& input = m_inputSlots[nSlot];
    input.bStarted = false;
    input.pSink = nullptr;
    // A cycle that read the sink before it was cleared may still be delivering to it; the sink
    // goes once that cycle is over.
    const auto giveUp = Clock::now() + kDrainTimeout;
    while (m_bInProcess.load(std::memory_order_seq_cst) && Clock::now() < giveUp)
        std::this_thread::sleep_for(kDrainPoll);
    const std::string source = input.source;
    input.source.clear();
    bool bShared = false;
    for (const Input& other : m_inputSlots)
        bShared = bShared || other.source == source;
    if (!bShared)
        m_server.Post([this, source] { DisconnectOnServer(source, false); });
}

int CJackMidiBackend::OnProcess(jack_nframes_t nFrames, void* pArg) {
    CRealTimeScope realTime;
    auto* self = static_cast<CJackMidiBackend*>(pArg);
    self->m_bInProcess.store(true, std::memory_order_seq_cst);
    self->m_nPeriodFrames.store(nFrames, std::memory_order_relaxed);
    const ClockTime nCycleStart = self->CycleStartFrame();
    self->m_nNextCycleStart = nCycleStart + nFrames;
    self->ReadTransport();
    // The input first, so that the engine judges this cycle's messages in this cycle; what the
    // engine sends goes out with the other threads' messages, all in frame order.
    self->ReadInput(nFrames, nCycleStart);
    self->RunEngine(nFrames, nCycleStart);
    self->RenderAudio(nFrames, nCycleStart);
    self->WriteOutput(nFrames);
    self->m_nCycles.fetch_add(1);
    self->m_bInProcess.store(false, std::memory_order_seq_cst);
    return 0;
}

ClockTime CJackMidiBackend::CycleStartFrame() {
    constexpr int kFrameBits = 32;
    const jack_nframes_t nFrame = jack_last_frame_time(m_pClient);
    if (nFrame < m_nLastFrame)
        ++m_nFrameHigh;
    m_nLastFrame = nFrame;
    return static_cast<ClockTime>((m_nFrameHigh << kFrameBits) | nFrame);
}

void CJackMidiBackend::RunEngine(jack_nframes_t nFrames, ClockTime nCycleStart) {
    m_nCycleFrames = nFrames;
    m_nCycleOutput = 0;
    const CRcuCell<IClockClient, CNotOwned>::CRead engine(m_engine);
    if (!engine.Get())
        return;
    CClockSlice slice(this, CClockSlice::Kind::Cycle, nCycleStart, nCycleStart + nFrames,
                      m_nSampleRate, {m_cycleInput.data(), m_nCycleInput});
    slice.SetTransport(this);
    const Latencies latencies = PortLatencies();
    slice.SetLatencies(latencies.nPlayback, latencies.nCapture);
    SetHostTime(slice, nFrames);
    const CClockSlice::CRunning running(slice);
    engine->OnSlice(slice);
}

CJackMidiBackend::Latencies CJackMidiBackend::PortLatencies() const {
    return {std::max(m_nOutputLatency.load(std::memory_order_relaxed),
                     m_nAudioLatency.load(std::memory_order_relaxed)),
            m_nInputLatency.load(std::memory_order_relaxed)};
}

void CJackMidiBackend::SetHostTime(CClockSlice& slice, jack_nframes_t nFrames) {
    // JACK's estimate of when the cycle began and the next will, on its own clock, moved onto the
    // raw monotonic clock; what the cycle writes is heard the port's playback latency on.
    jack_nframes_t nCycleFrame = 0;
    jack_time_t uCycleStart = 0;
    jack_time_t uNextCycle = 0;
    float fPeriodUs = 0;
    if (jack_get_cycle_times(m_pClient, &nCycleFrame, &uCycleStart, &uNextCycle, &fPeriodUs) != 0 ||
        uNextCycle <= uCycleStart || nFrames == 0)
        return;
    const double dPeriodUs = static_cast<double>(uNextCycle - uCycleStart);
    const double dCycleStart =
        static_cast<double>(uCycleStart) +
        static_cast<double>(m_nRawClockOffsetUs.load(std::memory_order_relaxed));
    // The estimate can be far out for a while after the server skipped cycles: a cycle that by
    // it began more than two periods from now (the raw clock read through the vDSO, no system
    // call) says nothing of when it is heard.
    if (std::abs(RawMicrosNow() - dCycleStart) > 2 * dPeriodUs)
        return;
    const double dMicrosPerFrame = dPeriodUs / static_cast<double>(nFrames);
    // The port's latency as JACK keeps it for the connections it has: copied from the port, no
    // call to the server.
    jack_latency_range_t latency{};
    jack_port_get_latency_range(m_pOutPort, JackPlaybackLatency, &latency);
    const jack_nframes_t nLatency = latency.max;
    slice.SetHostTime(dCycleStart + static_cast<double>(nLatency) * dMicrosPerFrame,
                      dMicrosPerFrame);
}

// The transport.

namespace {

// The tick within the beat, to a fraction of a tick where the master gives one: a whole tick is
// 1/1,920 of a beat, several frames at most tempos, and a position between steps would be off by
// up to that much.
double TickInBeat(const jack_position_t& position) {
#ifdef JACK_TICK_DOUBLE
    if (position.valid & JackTickDouble)
        return position.tick_double;
#endif
    return position.tick;
}

void SetTickInBeat(jack_position_t& position, double dTick) {
    position.tick = static_cast<std::int32_t>(dTick);
#ifdef JACK_TICK_DOUBLE
    position.tick_double = dTick;
    position.valid = static_cast<jack_position_bits_t>(position.valid | JackTickDouble);
#endif
}

} // namespace

void CJackMidiBackend::ReadTransport() {
    jack_position_t position;
    const jack_transport_state_t state = jack_transport_query(m_pClient, &position);
    TransportState& now = m_transportState;
    now.bRolling = state == JackTransportRolling;
    now.bStarting = state == JackTransportStarting;
    if (now.bRolling)
        m_nRollingCycles.fetch_add(1, std::memory_order_relaxed);
    now.nFrame = position.frame;
    const bool bBbt = (position.valid & JackPositionBBT) != 0;
    now.bHasTempo = bBbt && position.beats_per_minute > 0;
    now.dBeatsPerMinute = now.bHasTempo ? position.beats_per_minute : 0;
    // A bar, beat and tick out of their ranges (a master that counts bars from 0, or runs its
    // tick over the whole bar) say nothing of where the music stands: only the frame does then.
    const double dTick = TickInBeat(position);
    now.bHasBeats = now.bHasTempo && position.beats_per_bar >= 1 && position.ticks_per_beat >= 1 &&
                    position.bar >= 1 && position.beat >= 1 &&
                    static_cast<double>(position.beat) <= position.beats_per_bar && dTick >= 0 &&
                    dTick < position.ticks_per_beat;
    if (!now.bHasBeats) {
        now.dBeats = 0;
        now.dTickBeats = 0;
        return;
    }
    now.dBeats = static_cast<double>(position.bar - 1) * position.beats_per_bar +
                 (position.beat - 1) + dTick / position.ticks_per_beat;
    now.dTickBeats = 1 / position.ticks_per_beat;
}

void CJackMidiBackend::RequestStart(bool bFromTop) {
    if (bFromTop)
        jack_transport_locate(m_pClient, 0);
    jack_transport_start(m_pClient);
}

void CJackMidiBackend::RequestLocate(std::int64_t nFrame) {
    jack_transport_locate(m_pClient,
                          static_cast<jack_nframes_t>(std::max<std::int64_t>(0, nFrame)));
}

void CJackMidiBackend::RequestStop() {
    jack_transport_stop(m_pClient);
}

void CJackMidiBackend::SetLead(bool bLead) {
    std::lock_guard lock(m_mutex);
    m_bWantLead = bLead;
    if (bLead) {
        // Asked on the worker at once: Lead says Waiting until the server has answered, and a
        // server that says another leads answers the watchdog's next ask.
        if (m_lead.load() != TransportLead::Leading) {
            m_lead = TransportLead::Waiting;
            m_server.Post([this] { TryLead(); });
        }
        return;
    }
    if (m_lead.load() == TransportLead::Leading)
        m_server.Post([this] {
            if (IsClientLive())
                jack_release_timebase(m_pClient);
        });
    m_lead = TransportLead::Off;
}

// On the worker.
void CJackMidiBackend::TryLead() {
    if (!m_bWantLead.load() || !IsClientLive() || m_lead.load() == TransportLead::Leading)
        return;
    // Conditionally: a master already there keeps the lead, and EBUSY says so.
    constexpr int kConditional = 1;
    const int nResult = jack_set_timebase_callback(m_pClient, kConditional, OnTimebase, this);
    // The lead given up while the server was asked is given back.
    if (nResult == 0 && !m_bWantLead.load()) {
        jack_release_timebase(m_pClient);
        m_lead = TransportLead::Off;
        return;
    }
    m_lead = nResult == 0 ? TransportLead::Leading : TransportLead::Waiting;
}

// Right after the process callback, on its thread: the bar, beat and tempo at the next cycle's
// first frame, from the engine.
void CJackMidiBackend::OnTimebase(jack_transport_state_t, jack_nframes_t,
                                  jack_position_t* pPosition, int, void* pArg) {
    CRealTimeScope realTime;
    auto* self = static_cast<CJackMidiBackend*>(pArg);
    self->m_nTimebaseCalls.fetch_add(1, std::memory_order_relaxed);
    MusicalPosition music;
    {
        const CRcuCell<IClockClient, CNotOwned>::CRead engine(self->m_engine);
        if (engine.Get())
            music = engine->MusicAt(self->m_nNextCycleStart, pPosition->frame);
    }
    constexpr double kDefaultTempo = 120;
    const double dBeats = std::max(0.0, music.dBeats);
    const double dWholeBeats = std::floor(dBeats);
    const auto nWholeBeats = static_cast<std::int64_t>(dWholeBeats);
    pPosition->valid = JackPositionBBT;
    pPosition->beats_per_bar = ITransport::kBeatsPerBar;
    pPosition->beat_type = ITransport::kBeatType;
    pPosition->ticks_per_beat = ITransport::kTicksPerBeat;
    pPosition->beats_per_minute = music.dBeatsPerMinute > 0 ? music.dBeatsPerMinute : kDefaultTempo;
    pPosition->bar = static_cast<std::int32_t>(nWholeBeats / ITransport::kBeatsPerBar) + 1;
    pPosition->beat = static_cast<std::int32_t>(nWholeBeats % ITransport::kBeatsPerBar) + 1;
    // Below the next beat's tick, however the beat's fraction rounds.
    const double dLastTick = std::nextafter(ITransport::kTicksPerBeat, 0.0);
    SetTickInBeat(*pPosition,
                  std::min((dBeats - dWholeBeats) * ITransport::kTicksPerBeat, dLastTick));
    pPosition->bar_start_tick = static_cast<double>(pPosition->bar - 1) * ITransport::kBeatsPerBar *
                                ITransport::kTicksPerBeat;
}

// The MIDI ports are the client's from before its activation until after it is deactivated, so
// this thread, which hears only an active client's notifications, reads them safely; the audio
// ports come and go on the worker, and are looked up by name.
void CJackMidiBackend::OnLatency(jack_latency_callback_mode_t mode, void* pArg) {
    auto* self = static_cast<CJackMidiBackend*>(pArg);
    if (!self->m_pOutPort || !self->m_pInPort)
        return;
    jack_latency_range_t range{};
    if (mode == JackCaptureLatency) {
        jack_port_get_latency_range(self->m_pInPort, JackCaptureLatency, &range);
        self->m_nInputLatency.store(range.max, std::memory_order_relaxed);
        jack_port_set_latency_range(self->m_pOutPort, JackCaptureLatency, &range);
        return;
    }
    jack_port_get_latency_range(self->m_pOutPort, JackPlaybackLatency, &range);
    self->m_nOutputLatency.store(range.max, std::memory_order_relaxed);
    jack_port_set_latency_range(self->m_pInPort, JackPlaybackLatency, &range);
    jack_nframes_t nAudio = 0;
    const std::string client = jack_get_client_name(self->m_pClient);
    for (const char* pszPort : kAudioPortNames) {
        jack_port_t* pPort = jack_port_by_name(self->m_pClient, (client + ":" + pszPort).c_str());
        if (pPort && jack_port_is_mine(self->m_pClient, pPort)) {
            jack_port_get_latency_range(pPort, JackPlaybackLatency, &range);
            nAudio = std::max(nAudio, range.max);
        }
    }
    self->m_nAudioLatency.store(nAudio, std::memory_order_relaxed);
}

void CJackMidiBackend::OnShutdown(jack_status_t, const char*, void* pArg) {
    static_cast<CJackMidiBackend*>(pArg)->ServerGone();
}

// From libjack's thread or the watchdog's, once for each client.
void CJackMidiBackend::ServerGone() {
    if (m_bServerGone.exchange(true))
        return;
    // Known: there are none now, whatever the user-interface thread last read.
    {
        std::lock_guard lock(m_knownMutex);
        m_knownOutputs.clear();
        m_knownInputs.clear();
    }
    m_bListsKnown = true;
    ReportMidiSystemLost();
}

void CJackMidiBackend::WriteOutput(jack_nframes_t nFrames) {
    void* pBuffer = jack_port_get_buffer(m_pOutPort, nFrames);
    jack_midi_clear_buffer(pBuffer);
    jack_nframes_t nCycleFrame = 0;
    jack_time_t uCycleStart = 0, uNextCycle = 0;
    float fPeriodUs = 0;
    const bool bTimes =
        jack_get_cycle_times(m_pClient, &nCycleFrame, &uCycleStart, &uNextCycle, &fPeriodUs) == 0 &&
        uNextCycle > uCycleStart;
    // A message from another thread goes out one period (and its allowance) after it was sent,
    // so the cycle that holds its time has not begun when it is put in the ring.
    const std::int64_t nLatencyUs = std::llround(fPeriodUs) + kLatenessAllowanceUs;
    const double dFramesPerUs =
        bTimes ? static_cast<double>(nFrames) / static_cast<double>(uNextCycle - uCycleStart) : 0;
    const auto nCycleStart = static_cast<std::int64_t>(uCycleStart);
    const auto nNextCycle = static_cast<std::int64_t>(uNextCycle);
    if (bTimes)
        m_nCycleStartUs.store(nCycleStart, std::memory_order_relaxed);
    // The other threads' oldest message due in this cycle, and its offset; false when none is.
    auto nextOther = [&](std::int64_t& nOffset) {
        const TimedMidiMessage* pSent = bTimes ? m_otherRing.Peek() : nullptr;
        if (!pSent)
            return false;
        const std::int64_t nDueUs = pSent->nTime + nLatencyUs;
        if (nDueUs >= nNextCycle)
            return false;
        nOffset = std::llround(static_cast<double>(nDueUs - nCycleStart) * dFramesPerUs);
        if (nOffset < 0)
            m_nLate.fetch_add(1, std::memory_order_relaxed);
        return true;
    };
    std::size_t nEngine = 0;
    std::int64_t nLastOffset = 0;
    for (;;) {
        std::int64_t nOtherOffset = 0;
        const bool bOther = nextOther(nOtherOffset);
        const bool bEngine = nEngine < m_nCycleOutput;
        if (!bOther && !bEngine)
            break;
        // Of the two oldest, the earlier goes first: events of a cycle go in frame order.
        const bool bEngineFirst =
            bEngine && (!bOther || m_cycleOutput[nEngine].nOffset <= nOtherOffset);
        MidiMessage message;
        std::int64_t nOffset = 0;
        if (bEngineFirst) {
            const CycleEvent& event = m_cycleOutput[nEngine++];
            message = event.message;
            nOffset = event.nOffset;
        } else {
            TimedMidiMessage sent;
            m_otherRing.Pop(sent);
            message = sent.message;
            nOffset = nOtherOffset;
        }
        nOffset = std::clamp<std::int64_t>(nOffset, nLastOffset, nFrames - 1);
        const auto bytes = message.Bytes();
        if (jack_midi_event_write(pBuffer, static_cast<jack_nframes_t>(nOffset), bytes.data(),
                                  message.Length()) != 0)
            m_nUnsent.fetch_add(1, std::memory_order_relaxed);
        nLastOffset = nOffset;
    }
}

void CJackMidiBackend::ReadInput(jack_nframes_t nFrames, ClockTime nCycleStart) {
    m_nCycleInput = 0;
    void* pBuffer = jack_port_get_buffer(m_pInPort, nFrames);
    const jack_nframes_t nCount = jack_midi_get_event_count(pBuffer);
    for (jack_nframes_t i = 0; i < nCount; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, pBuffer, i) != 0)
            continue;
        const std::span<const std::uint8_t> bytes{event.buffer, event.size};
        if (const std::optional<MidiMessage> message = ReceivedMessage(bytes)) {
            if (DeliverToSinks(*message))
                TakeIntoCycle(nCycleStart + event.time, *message);
        } else if (IsMalformedShortMessage(bytes)) {
            m_nMalformed.fetch_add(1, std::memory_order_relaxed);
        }
    }
}

// Each sink passes on to an engine that runs on another clock than these cycles (an output other
// than JACK's) what it needs; one whose engine runs here drops it, as the cycle hands it over.
bool CJackMidiBackend::DeliverToSinks(const MidiMessage& message) {
    bool bHeard = false;
    for (Input& input : m_inputSlots) {
        IMidiInputSink* pSink = input.pSink.load();
        if (pSink && input.bStarted.load()) {
            pSink->OnMidiIn(message);
            bHeard = true;
        }
    }
    return bHeard;
}

// The engine judges what an open input device brings, in this cycle.
void CJackMidiBackend::TakeIntoCycle(ClockTime nFrame, const MidiMessage& message) {
    if (m_nCycleInput < m_cycleInput.size())
        m_cycleInput[m_nCycleInput++] = {nFrame, message};
}
