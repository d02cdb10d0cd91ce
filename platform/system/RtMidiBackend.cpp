#include "platform/system/RtMidiBackend.h"

#include <RtMidi.h>

#include <unistd.h>

namespace {

constexpr const char* kClientName = "Vortiplex";

// RtMidi reports through exceptions unless a port has a callback; errors here are answered by
// return values, so the callback swallows them.
void IgnoreError(RtMidiError::Type, const std::string&, void*) {}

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
    m_pOutProbe = MakePort<RtMidiOut>();
    if (m_pOutProbe)
        m_pInProbe = MakePort<RtMidiIn>();
}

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
        if (m_outputs[h])
            continue;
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
        m_outputs[h] = std::move(pPort);
        return h;
    }
    return -1;
}

void CRtMidiBackend::Send(int nHandle, DWORD dwMsg) {
    if (nHandle < 0 || nHandle >= kMaxOpen || !m_outputs[nHandle])
        return;
    const auto bytes = ShortMessageBytes(dwMsg);
    const std::size_t nLength = ShortMessageLength(bytes[0]);
    if (nLength == 0)
        return;
    try {
        m_outputs[nHandle]->sendMessage(bytes.data(), nLength);
    } catch (...) {
    }
}

void CRtMidiBackend::CloseOutput(int nHandle) {
    if (nHandle >= 0 && nHandle < kMaxOpen)
        m_outputs[nHandle].reset();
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
    if (!pInput->bStarted.load(std::memory_order_acquire))
        return;
    if (const std::optional<DWORD> received = ReceivedShortMessage(*pMessage))
        pInput->pSink->OnShortMessage(*received);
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
        input.pSink = pSink;
        input.bStarted = false;
        try {
            pPort->ignoreTypes(true, true, true);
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
    input.bStarted = false;
    // Destroying the port stops its input thread, so no callback outlives the close.
    input.pPort.reset();
    input.pSink = nullptr;
}
