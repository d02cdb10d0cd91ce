#include "midi/MidiIn.h"

#include "platform/system/EngineClock.h"

#include <algorithm>

CMidiIn::CMidiIn(int nDevice) : m_pBackend(MidiBackend()) {
    if (nDevice == std::max(0, m_pBackend->InputCount()))
        return;
    m_bUsable = false;
    if (nDevice < 0 || nDevice > m_pBackend->InputCount())
        return;
    const int nHandle = m_pBackend->OpenInput(nDevice, this);
    if (nHandle < 0)
        return;
    if (!m_pBackend->StartInput(nHandle)) {
        m_pBackend->CloseInput(nHandle);
        return;
    }
    m_nHandle = nHandle;
    m_bUsable = true;
}

CMidiIn::~CMidiIn() {
    // Once the close returns the backend delivers nothing more to this sink.
    if (m_nHandle >= 0)
        m_pBackend->CloseInput(m_nHandle);
}

void CMidiIn::SetEngineInput(IRealTimeInput* pInput, bool bClock) {
    m_bClock.store(bClock, std::memory_order_relaxed);
    m_pEngineInput.store(pInput, std::memory_order_release);
}

void CMidiIn::OnMidiIn(const MidiMessage& message) {
    if (message.IsRealTime() && !m_bClock.load(std::memory_order_relaxed))
        return;
    if (IRealTimeInput* pInput = m_pEngineInput.load(std::memory_order_acquire))
        pInput->OnRealTimeMessage(message);
}
