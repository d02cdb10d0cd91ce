/*
 * Stands in for MIDI devices: outputs record what is sent to them with its time, and inputs pass
 * on the messages a test injects. Devices sit in two tables whose positions serve as handles; a
 * removed output keeps its place, so handles stay good while listed indices close up. With answers
 * held back, a request opens the device at once, but its listener hears of it at AnswerOpens. One
 * lock guards the tables and another the held answers; a third, for delivery, is taken before the
 * tables' lock.
 */
#include "support/system/VirtualMidiBackend.h"

#include <algorithm>

int CVirtualMidiBackend::AddOutput(std::string name, bool bRefuseOpen) {
    std::lock_guard lock(m_mutex);
    Device d;
    d.name = std::move(name);
    d.bRefuseOpen = bRefuseOpen;
    // Reserved up front so that a send on the timer thread never allocates.
    d.sent.reserve(kRecordCapacity);
    // Moved, as a copied vector need not keep the reserved room that Send depends on.
    m_outputs.push_back(std::move(d));
    return static_cast<int>(m_outputs.size()) - 1;
}

void CVirtualMidiBackend::RemoveOutput(int nOut) {
    std::lock_guard lock(m_mutex);
    // Only marked: an output that is open stays open and goes on recording by its handle, but it
    // is no longer listed.
    m_outputs.at(nOut).bRemoved = true;
}

// Turns a listed index into a handle by counting the outputs not removed: with 0, 1 and 2 added
// and 1 removed, index 1 is handle 2. A negative or too large index gives -1. The caller holds
// m_mutex.
int CVirtualMidiBackend::ListedOutput(int nIndex) const {
    for (int nOut = 0; nOut < static_cast<int>(m_outputs.size()); ++nOut) {
        if (m_outputs[nOut].bRemoved)
            continue;
        if (nIndex-- == 0)
            return nOut;
    }
    return -1;
}

int CVirtualMidiBackend::AddInput(std::string name, bool bRefuseOpen) {
    std::lock_guard lock(m_mutex);
    Device d;
    d.name = std::move(name);
    d.bRefuseOpen = bRefuseOpen;
    m_inputs.push_back(std::move(d));
    return static_cast<int>(m_inputs.size()) - 1;
}

void CVirtualMidiBackend::SetUnreadableName(int nIndex, bool bOutput) {
    std::lock_guard lock(m_mutex);
    (bOutput ? m_outputs : m_inputs).at(nIndex).bUnreadableName = true;
}

void CVirtualMidiBackend::SetRefuseStart(int nInIndex, bool bRefuse) {
    std::lock_guard lock(m_mutex);
    // Looked at when an input is started; one already started goes on.
    m_inputs.at(nInIndex).bRefuseStart = bRefuse;
}

void CVirtualMidiBackend::SetReady(bool bReady) {
    m_bReady = bReady;
    // Reported each time it is set ready, even if it was before; going unready is silent.
    if (bReady)
        ReportMidiDevicesChanged();
}

void CVirtualMidiBackend::SetAnswersLater(bool bLater) {
    m_bAnswersLater = bLater;
}

void CVirtualMidiBackend::AnswerOpens(bool bOpened) {
    std::vector<HeldOpen> held;
    {
        std::lock_guard lock(m_heldMutex);
        // Swapped out so that the listeners run without the lock: one that requests again is held
        // for the next call, not answered in this loop.
        held.swap(m_held);
    }
    for (const HeldOpen& open : held) {
        if (!bOpened) {
            std::lock_guard lock(m_mutex);
            Device& d = (open.bOutput ? m_outputs : m_inputs).at(open.nHandle);
            // Closed before the listener is told, so that it finds the device free to open again.
            d.bOpen = false;
            d.bStarted = false;
            d.pSink = nullptr;
        }
        open.pListener->OnDeviceOpenDone(bOpened ? 0 : kOutputRefused);
    }
}

void CVirtualMidiBackend::DropHeldOpen(bool bOutput, int nHandle) {
    std::lock_guard lock(m_heldMutex);
    std::erase_if(m_held, [&](const HeldOpen& open) {
        // Both are compared, since an output and an input can have the same handle.
        return open.bOutput == bOutput && open.nHandle == nHandle;
    });
}

int CVirtualMidiBackend::RequestOutput(int nIndex, IDeviceOpenListener& listener) {
    if (!m_bAnswersLater)
        return IMidiBackend::RequestOutput(nIndex, listener);
    // The output is open from here on and records what is sent, though the listener has not heard
    // yet. A refusal is not held but answered within the request.
    const int nHandle = OpenOutput(nIndex);
    if (nHandle < 0) {
        listener.OnDeviceOpenDone(nHandle);
        return nHandle;
    }
    std::lock_guard lock(m_heldMutex);
    // The bare pointer is kept until the answer or a close, so the listener must live that long.
    m_held.push_back({true, nHandle, &listener});
    return nHandle;
}

int CVirtualMidiBackend::RequestInput(int nIndex, IMidiInputSink* pSink,
                                      IDeviceOpenListener& listener) {
    if (!m_bAnswersLater)
        return IMidiBackend::RequestInput(nIndex, pSink, listener);
    int nHandle = OpenInput(nIndex, pSink);
    if (nHandle >= 0 && !StartInput(nHandle)) {
        // Closed again, or the input would stay open with no handle given out and refuse later
        // opens.
        CloseInput(nHandle);
        nHandle = kOutputRefused;
    }
    if (nHandle < 0) {
        listener.OnDeviceOpenDone(nHandle);
        return nHandle;
    }
    std::lock_guard lock(m_heldMutex);
    m_held.push_back({false, nHandle, &listener});
    return nHandle;
}

std::vector<RecordedMessage> CVirtualMidiBackend::Sent(int nOutIndex) {
    std::lock_guard lock(m_mutex);
    return m_outputs.at(nOutIndex).sent;
}

void CVirtualMidiBackend::ClearSent(int nOutIndex) {
    std::lock_guard lock(m_mutex);
    // Clearing keeps the reserved room, so recording goes on without allocating.
    m_outputs.at(nOutIndex).sent.clear();
}

int CVirtualMidiBackend::OpenCount(int nIndex, bool bOutput) {
    std::lock_guard lock(m_mutex);
    // Counts the opens that succeeded; a close does not lower it.
    return (bOutput ? m_outputs : m_inputs).at(nIndex).nOpenCount;
}

bool CVirtualMidiBackend::IsOpen(int nIndex, bool bOutput) {
    std::lock_guard lock(m_mutex);
    return (bOutput ? m_outputs : m_inputs).at(nIndex).bOpen;
}

bool CVirtualMidiBackend::Inject(int nInIndex, const MidiMessage& message) {
    // Delivered under the delivery lock, so that a close on another thread waits until the sink
    // is done, as a real backend's close waits for its input thread; not under the devices' lock,
    // as the sink may run an engine that sends to an output here at once.
    std::lock_guard delivering(m_deliveryMutex);
    // The sink is copied out under the devices' lock and called after its release; the delivery
    // lock keeps CloseInput from finishing in between.
    IMidiInputSink* pSink = nullptr;
    {
        std::lock_guard lock(m_mutex);
        const Device& d = m_inputs.at(nInIndex);
        if (!d.bOpen || !d.bStarted || !d.pSink)
            return false;
        pSink = d.pSink;
    }
    // Filtered as a real backend filters what its device sends, each message at its length (a
    // real-time byte alone): a sysex byte or time code is sent, and never reaches the sink.
    const auto bytes = message.Bytes();
    // A message of length 0 is still passed on as its status byte.
    const std::size_t nLength = std::max<std::size_t>(1, message.Length());
    if (const std::optional<MidiMessage> received = ReceivedMessage({bytes.data(), nLength}))
        pSink->OnMidiIn(*received);
    // True says that the input was open and started, even if the filter dropped the message.
    return true;
}

int CVirtualMidiBackend::OutputCount() {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(std::count_if(m_outputs.begin(), m_outputs.end(),
                                          [](const Device& d) { return !d.bRemoved; }));
}

bool CVirtualMidiBackend::OutputName(int nIndex, std::string& name) {
    std::lock_guard lock(m_mutex);
    // By listed index, unlike Sent, IsOpen and OpenCount, which take the handle.
    const int nOut = ListedOutput(nIndex);
    if (nOut < 0 || m_outputs[nOut].bUnreadableName)
        return false;
    name = m_outputs[nOut].name;
    return true;
}

void CVirtualMidiBackend::SetOutputLatencyNs(int nOut, std::int64_t nLatencyNs) {
    std::lock_guard lock(m_mutex);
    m_outputs.at(nOut).nLatencyNs = nLatencyNs;
}

std::int64_t CVirtualMidiBackend::OutputLatencyNs(int nHandle) {
    std::lock_guard lock(m_mutex);
    return nHandle >= 0 && nHandle < static_cast<int>(m_outputs.size())
               ? m_outputs[nHandle].nLatencyNs
               : 0;
}

int CVirtualMidiBackend::OpenOutput(int nIndex) {
    std::lock_guard lock(m_mutex);
    const int nOut = ListedOutput(nIndex);
    if (nOut < 0)
        return -1;
    Device& d = m_outputs[nOut];
    // An output opens once at a time: a second open fails until it is closed.
    if (d.bRefuseOpen || d.bOpen)
        return -1;
    d.bOpen = true;
    ++d.nOpenCount;
    return nOut;
}

void CVirtualMidiBackend::Send(int nHandle, const MidiMessage& message) {
    // Taken before the lock, so that waiting for it does not make the message look late.
    const auto now = std::chrono::steady_clock::now();
    const CClockSlice* pSlice = CClockSlice::Current();
    // Outside a clock slice there is no slice time to record, hence kNever.
    const ClockTime nClockTime = pSlice ? pSlice->Time() : kNever;
    std::lock_guard lock(m_mutex);
    if (nHandle < 0 || nHandle >= static_cast<int>(m_outputs.size()))
        return;
    Device& d = m_outputs[nHandle];
    // Once the reserved room is full, further messages are dropped rather than allocated for.
    if (d.bOpen && d.sent.size() < d.sent.capacity())
        d.sent.push_back({now, message, nClockTime});
}

void CVirtualMidiBackend::CloseOutput(int nHandle) {
    DropHeldOpen(true, nHandle);
    std::lock_guard lock(m_mutex);
    if (nHandle >= 0 && nHandle < static_cast<int>(m_outputs.size()))
        m_outputs[nHandle].bOpen = false;
}

int CVirtualMidiBackend::InputCount() {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_inputs.size());
}

bool CVirtualMidiBackend::InputName(int nIndex, std::string& name) {
    std::lock_guard lock(m_mutex);
    if (nIndex < 0 || nIndex >= static_cast<int>(m_inputs.size()) ||
        m_inputs[nIndex].bUnreadableName)
        return false;
    name = m_inputs[nIndex].name;
    return true;
}

int CVirtualMidiBackend::OpenInput(int nIndex, IMidiInputSink* pSink) {
    std::lock_guard lock(m_mutex);
    if (nIndex < 0 || nIndex >= static_cast<int>(m_inputs.size()))
        return -1;
    Device& d = m_inputs[nIndex];
    if (d.bRefuseOpen || d.bOpen)
        return -1;
    d.bOpen = true;
    // Nothing is delivered until StartInput, which needs the input open first.
    d.bStarted = false;
    d.pSink = pSink;
    ++d.nOpenCount;
    return nIndex;
}

bool CVirtualMidiBackend::StartInput(int nHandle) {
    std::lock_guard lock(m_mutex);
    if (nHandle < 0 || nHandle >= static_cast<int>(m_inputs.size()))
        return false;
    Device& d = m_inputs[nHandle];
    if (!d.bOpen || d.bRefuseStart)
        return false;
    d.bStarted = true;
    return true;
}

void CVirtualMidiBackend::CloseInput(int nHandle) {
    // Dropped first, so that a later AnswerOpens does not call a listener whose input is closed.
    DropHeldOpen(false, nHandle);
    // Waits for a delivery under way, so the sink is not called once this returns. Taken before
    // m_mutex, as in Inject; the other way round the two could block each other.
    std::lock_guard delivering(m_deliveryMutex);
    std::lock_guard lock(m_mutex);
    if (nHandle >= 0 && nHandle < static_cast<int>(m_inputs.size())) {
        m_inputs[nHandle].bOpen = false;
        m_inputs[nHandle].bStarted = false;
        m_inputs[nHandle].pSink = nullptr;
    }
}
