/*
 * Opens one MIDI input and hands its messages to whatever engine input is currently set. The open
 * may finish later: the constructor records Opening, and the backend's answer arrives through
 * OnDeviceOpenDone, which Tell stores and passes to the listener. For None or a bad index the
 * listener is called from inside the constructor.
 */
#include "midi/MidiIn.h"

#include "platform/system/EngineClock.h"

#include <algorithm>

CMidiIn::CMidiIn(int nDevice, IPortOpenListener* pListener, std::uint32_t nRequest)
    : m_pBackend(MidiBackend()), m_pListener(pListener), m_nRequest(nRequest) {
    const int nDevices = std::max(0, m_pBackend->InputCount());
    if (nDevice == nDevices) {
        Tell(OutputOpen::Opened);
        return;
    }
    if (nDevice < 0 || nDevice > nDevices) {
        Tell(OutputOpen::NoSuchDevice);
        return;
    }
    // Set before the request, so that an answer arriving during the call is not overwritten.
    m_openResult = OutputOpen::Opening;
    const int nHandle = m_pBackend->RequestInput(nDevice, this, *this);
    if (nHandle >= 0)
        m_nHandle = nHandle;
}

CMidiIn::~CMidiIn() {
    // Once the close returns the backend delivers nothing more to this sink, and its listener
    // hears nothing more.
    if (m_nHandle >= 0)
        m_pBackend->CloseInput(m_nHandle);
}

bool CMidiIn::IsUsable() const {
    const OutputOpen result = OpenResult();
    return result == OutputOpen::Opened || result == OutputOpen::Opening;
}

void CMidiIn::OnDeviceOpenDone(int nResult) {
    Tell(nResult == 0 ? OutputOpen::Opened : OutputOpen::Refused);
}

void CMidiIn::Tell(OutputOpen result) {
    // Stored before the listener is called, so a listener that asks for the result sees this one.
    m_openResult.store(result, std::memory_order_release);
    if (m_pListener)
        m_pListener->OnPortOpenDone(m_nRequest, result);
}

void CMidiIn::SetEngineInput(IRealTimeInput* pInput, bool bClock) {
    m_bClock.store(bClock, std::memory_order_relaxed);
    m_pEngineInput.store(pInput, std::memory_order_release);
}

void CMidiIn::OnMidiIn(const MidiMessage& message) {
    if (message.IsRealTime() && !m_bClock.load(std::memory_order_relaxed))
        return;
    // Loaded once, so the null test and the call use the same pointer.
    if (IRealTimeInput* pInput = m_pEngineInput.load(std::memory_order_acquire))
        pInput->OnRealTimeMessage(message);
}
