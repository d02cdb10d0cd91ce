#include "midi/MidiOut.h"

#include "platform/system/MidiBackend.h"

#include <algorithm>

namespace {

OutputOpen WhyRefused(int nHandle) {
    switch (nHandle) {
    case kOutputNoSoundFont:
        return OutputOpen::NoSoundFont;
    case kOutputNoAudio:
        return OutputOpen::NoAudioOutput;
    default:
        return OutputOpen::Refused;
    }
}

} // namespace

CMidiOut::CMidiOut(int nDevice) : m_pBackend(MidiBackend()) {
    const int nDevices = std::max(0, m_pBackend->OutputCount());
    if (nDevice == nDevices)
        return;
    if (nDevice < 0 || nDevice > nDevices) {
        m_openResult = OutputOpen::NoSuchDevice;
        return;
    }
    const int nHandle = m_pBackend->OpenOutput(nDevice);
    if (nHandle < 0)
        m_openResult = WhyRefused(nHandle);
    else
        m_nHandle = nHandle;
}

CMidiOut::~CMidiOut() {
    if (m_nHandle >= 0)
        m_pBackend->CloseOutput(m_nHandle);
}

void CMidiOut::Send(const MidiMessage& message) {
    if (m_nHandle >= 0)
        m_pBackend->Send(m_nHandle, message);
}

bool CMidiOut::IsUsable() const {
    return m_openResult == OutputOpen::Opened;
}

IEngineClock* CMidiOut::Clock() const {
    return m_nHandle >= 0 ? m_pBackend->OutputClock(m_nHandle) : nullptr;
}
