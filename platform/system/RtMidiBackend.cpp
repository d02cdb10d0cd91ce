/*
 * Lists, opens and closes ALSA sequencer ports through RtMidi and carries messages both ways. Two
 * probe ports answer the counts and names; each opened device gets a port of its own in a fixed
 * slot, whose number is the caller's handle. An outgoing message passes from Send, stamped with
 * the slot's current tag, through the sender thread to SendNow, which drops it if the tag has
 * changed since. Incoming messages reach OnInput on RtMidi's thread and go on to the sink once
 * StartInput has been called. What RtMidi throws ends here as -1, 0, false or a lost message.
 */
#include "platform/system/RtMidiBackend.h"

#include <RtMidi.h>

#include <unistd.h>

namespace {

constexpr const char* kClientName = "Vortiplex";

// RtMidi reports through exceptions unless a port has a callback; errors here are answered by
// return values, so the callback swallows them.
void IgnoreError(RtMidiError::Type, const std::string&, void*) {}

// The constructor can throw before the error callback is in place, hence the catch; the caller
// sees null.
template <class Port> std::unique_ptr<Port> MakePort() {
    try {
        auto pPort = std::make_unique<Port>(RtMidi::LINUX_ALSA, kClientName);
        pPort->setErrorCallback(IgnoreError, nullptr);
        return pPort;
    } catch (...) {
        return nullptr;
    }
}

constexpr const char* kAlsaSequencerDevice = "/dev/snd/seq";

} // namespace

std::shared_ptr<IMidiBackend> CRtMidiBackend::Make() {
    return std::make_shared<CRtMidiBackend>();
}

CRtMidiBackend::CRtMidiBackend() {
    // Without the sequencer device ALSA cannot answer, and trying only fills the terminal.
    if (access(kAlsaSequencerDevice, R_OK | W_OK) != 0)
        return;
    // Input is tried only after output has worked. With both probes null the counts are 0, so the
    // range checks in OpenOutput and OpenInput refuse every index.
    m_pOutProbe = MakePort<RtMidiOut>();
    if (m_pOutProbe)
        m_pInProbe = MakePort<RtMidiIn>();
}

// Defaulted here because the header only declares RtMidi's port classes, and a unique_ptr needs
// the complete type to destroy one.
CRtMidiBackend::~CRtMidiBackend() = default;

int CRtMidiBackend::OutputCount() {
    try {
        return m_pOutProbe ? static_cast<int>(m_pOutProbe->getPortCount()) : 0;
    } catch (...) {
        return 0;
    }
}

bool CRtMidiBackend::OutputName(int nIndex, std::string& name) {
    try {
        // A negative index must stop here: cast to unsigned, -1 would become a huge port number.
        if (!m_pOutProbe || nIndex < 0)
            return false;
        name = m_pOutProbe->getPortName(static_cast<unsigned>(nIndex));
        return !name.empty();
    } catch (...) {
        return false;
    }
}

int CRtMidiBackend::OpenOutput(int nIndex) {
    if (nIndex < 0 || nIndex >= OutputCount())
        return -1;
    for (int h = 0; h < kMaxOpen; ++h) {
        Output& output = m_outputs[h];
        if (output.nTag.load(std::memory_order_relaxed) != kClosed)
            continue;
        // Opened before the lock is taken, so that a slow open does not hold up sends to other
        // devices. A failure on the way leaves the slot closed.
        auto pPort = MakePort<RtMidiOut>();
        if (!pPort)
            return -1;
        try {
            pPort->openPort(static_cast<unsigned>(nIndex), kClientName);
            if (!pPort->isPortOpen())
                return -1;
        } catch (...) {
            return -1;
        }
        // Made before the tag is stored, since Send may push as soon as it reads the tag. It is
        // kept when devices close, so the drop count runs on.
        if (!m_pSender)
            m_pSender = std::make_unique<CMidiSenderThread>(
                [this](int nTag, const MidiMessage& message) { SendNow(nTag, message); });
        std::lock_guard lock(m_portMutex);
        output.pPort = std::move(pPort);
        // Opening 5 in slot 3 gives the tag 5 * 16 + 3 = 83, and 83 % 16 leads SendNow back to
        // slot 3. The largest tag, 268435455, fits an int, and none is negative, so none can equal
        // kClosed.
        m_nOpenings = (m_nOpenings + 1) % kTagLaps;
        output.nTag.store(m_nOpenings * kMaxOpen + h, std::memory_order_release);
        return h;
    }
    return -1;
}

std::size_t CRtMidiBackend::DroppedCount() const {
    return m_pSender ? m_pSender->DroppedCount() : 0;
}

void CRtMidiBackend::Send(int nHandle, const MidiMessage& message) {
    if (nHandle < 0 || nHandle >= kMaxOpen)
        return;
    const int nTag = m_outputs[nHandle].nTag.load(std::memory_order_acquire);
    if (nTag == kClosed || message.Length() == 0)
        return;
    m_pSender->Push(nTag, message);
}

void CRtMidiBackend::SendNow(int nTag, const MidiMessage& message) {
    // Held through sendMessage, so that CloseOutput cannot destroy the port in the middle of a
    // send. The tag changes only under this lock, which is why a relaxed read of it is enough.
    std::lock_guard lock(m_portMutex);
    Output& output = m_outputs[nTag % kMaxOpen];
    // A message of a device closed since it was sent, whose slot may now hold another.
    if (output.nTag.load(std::memory_order_relaxed) != nTag || !output.pPort)
        return;
    const auto bytes = message.Bytes();
    try {
        output.pPort->sendMessage(bytes.data(), message.Length());
    } catch (...) {
    }
}

void CRtMidiBackend::CloseOutput(int nHandle) {
    if (nHandle < 0 || nHandle >= kMaxOpen)
        return;
    Output& output = m_outputs[nHandle];
    if (output.nTag.load(std::memory_order_relaxed) == kClosed)
        return;
    // The note-offs of a loop just stopped are still on their way; closing the port now would
    // leave their notes sounding.
    m_pSender->Drain();
    // Taken only after Drain: SendNow needs the same mutex, so draining under it would block the
    // very messages being waited for. What is still queued afterwards finds the tag changed and is
    // dropped.
    std::lock_guard lock(m_portMutex);
    output.nTag.store(kClosed, std::memory_order_relaxed);
    output.pPort.reset();
}

int CRtMidiBackend::InputCount() {
    try {
        return m_pInProbe ? static_cast<int>(m_pInProbe->getPortCount()) : 0;
    } catch (...) {
        return 0;
    }
}

bool CRtMidiBackend::InputName(int nIndex, std::string& name) {
    try {
        if (!m_pInProbe || nIndex < 0)
            return false;
        name = m_pInProbe->getPortName(static_cast<unsigned>(nIndex));
        return !name.empty();
    } catch (...) {
        return false;
    }
}

void CRtMidiBackend::OnInput(double, std::vector<unsigned char>* pMessage, void* pUser) {
    auto* pInput = static_cast<Input*>(pUser);
    // Messages that arrive between OpenInput and StartInput are dropped, not kept for later.
    if (!pInput->bStarted.load(std::memory_order_acquire))
        return;
    const std::span<const std::uint8_t> bytes(pMessage->data(), pMessage->size());
    if (const std::optional<MidiMessage> message = ReceivedMessage(bytes))
        pInput->pSink->OnMidiIn(*message);
}

int CRtMidiBackend::OpenInput(int nIndex, IMidiInputSink* pSink) {
    if (nIndex < 0 || nIndex >= InputCount())
        return -1;
    for (int h = 0; h < kMaxOpen; ++h) {
        Input& input = m_inputs[h];
        if (input.pPort)
            continue;
        auto pPort = MakePort<RtMidiIn>();
        if (!pPort)
            return -1;
        // Set before the port opens, because OnInput may run with this slot from then on. The slot
        // counts as taken only once pPort is stored at the end, so a failed open leaves it free.
        input.pSink = pSink;
        input.bStarted = false;
        try {
            // Sysex and active sensing are never taken; the clock is, for an engine that
            // follows it.
            constexpr bool kIgnoreSysex = true;
            constexpr bool kIgnoreTiming = false;
            constexpr bool kIgnoreSensing = true;
            pPort->ignoreTypes(kIgnoreSysex, kIgnoreTiming, kIgnoreSensing);
            pPort->setCallback(OnInput, &input);
            pPort->openPort(static_cast<unsigned>(nIndex), kClientName);
            if (!pPort->isPortOpen())
                return -1;
        } catch (...) {
            return -1;
        }
        input.pPort = std::move(pPort);
        return h;
    }
    return -1;
}

bool CRtMidiBackend::StartInput(int nHandle) {
    if (nHandle < 0 || nHandle >= kMaxOpen || !m_inputs[nHandle].pPort)
        return false;
    m_inputs[nHandle].bStarted.store(true, std::memory_order_release);
    return true;
}

void CRtMidiBackend::CloseInput(int nHandle) {
    if (nHandle < 0 || nHandle >= kMaxOpen)
        return;
    Input& input = m_inputs[nHandle];
    // The flag goes first and the sink last: a callback already past the flag still uses pSink
    // until the port is destroyed.
    input.bStarted = false;
    // Destroying the port stops its input thread, so no callback outlives the close.
    input.pPort.reset();
    input.pSink = nullptr;
}
