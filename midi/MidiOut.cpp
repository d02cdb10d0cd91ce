/*
 * Turns a device index into a backend handle and passes messages on under it. The constructor
 * settles None and unknown indices itself; otherwise the backend's answer arrives in
 * OnDeviceOpenDone, and Tell publishes it. A handle of -1 keeps sending, the clock and closing
 * away from the backend.
 */
#include "midi/MidiOut.h"

#include <algorithm>

OutputOpen OpenResultOf(int nResult) {
    switch (nResult) {
    case 0:
        return OutputOpen::Opened;
    case kOutputNoSoundFont:
        return OutputOpen::NoSoundFont;
    case kOutputNoAudio:
        return OutputOpen::NoAudioOutput;
    default:
        return OutputOpen::Refused;
    }
}

CMidiOut::CMidiOut(int nDevice, IPortOpenListener* pListener, std::uint32_t nRequest)
    : m_pBackend(MidiBackend()), m_pListener(pListener), m_nRequest(nRequest) {
    const int nDevices = std::max(0, m_pBackend->OutputCount());
    // With 3 devices, 0 to 2 are opened, 3 is None and 4 is NoSuchDevice.
    if (nDevice == nDevices) {
        Tell(OutputOpen::Opened);
        return;
    }
    if (nDevice < 0 || nDevice > nDevices) {
        Tell(OutputOpen::NoSuchDevice);
        return;
    }
    // Set before the request: the backend may answer inside the call, and a later store would
    // overwrite its result.
    m_openResult = OutputOpen::Opening;
    const int nHandle = m_pBackend->RequestOutput(nDevice, *this);
    if (nHandle >= 0)
        m_nHandle = nHandle;
    if (m_nHandle >= 0)
        m_nLatencyNs = m_pBackend->OutputLatencyNs(m_nHandle);
}

CMidiOut::~CMidiOut() {
    // Once the close returns the listener hears nothing more of this port.
    if (m_nHandle >= 0)
        m_pBackend->CloseOutput(m_nHandle);
}

void CMidiOut::OnDeviceOpenDone(int nResult) {
    Tell(OpenResultOf(nResult));
}

void CMidiOut::Tell(OutputOpen result) {
    // Stored first, so a listener that asks the port already sees the result.
    m_openResult.store(result, std::memory_order_release);
    if (m_pListener)
        m_pListener->OnPortOpenDone(m_nRequest, result);
}

void CMidiOut::Send(const MidiMessage& message) {
    if (m_nHandle >= 0)
        m_pBackend->Send(m_nHandle, message);
}

bool CMidiOut::IsUsable() const {
    const OutputOpen result = OpenResult();
    return result == OutputOpen::Opened || result == OutputOpen::Opening;
}

IEngineClock* CMidiOut::Clock() const {
    return m_nHandle >= 0 ? m_pBackend->OutputClock(m_nHandle) : nullptr;
}
