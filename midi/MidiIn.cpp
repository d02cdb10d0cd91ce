/*
 * Opens and starts the device on construction and closes it on destruction. A null handle stands
 * for both None and a failed open, and IsUsable separates them by the index.
 */
#include "midi/MidiIn.h"

CMidiIn::CMidiIn(int nDevice, HWND hReceiver) : m_nDevice(nDevice) {
    if (nDevice == static_cast<int>(midiInGetNumDevs()))
        return;
    const auto dwReceiver = reinterpret_cast<DWORD_PTR>(hReceiver);
    if (nDevice < 0 || midiInOpen(&m_hMidiIn, static_cast<UINT>(nDevice), dwReceiver, 0,
                                  CALLBACK_WINDOW) != MMSYSERR_NOERROR) {
        m_hMidiIn = nullptr;
        return;
    }
    if (midiInStart(m_hMidiIn) != MMSYSERR_NOERROR) {
        midiInClose(m_hMidiIn);
        m_hMidiIn = nullptr;
    }
}

CMidiIn::~CMidiIn() {
    // No input buffers are ever queued, so closing is all there is to do.
    if (m_hMidiIn)
        midiInClose(m_hMidiIn);
}

void CMidiIn::SetRealTimeInput(IRealTimeInput* pInput) {
    if (m_hMidiIn)
        midiInSetRealTimeInput(m_hMidiIn, pInput);
}

// The device count is read at each call, so without a handle the answer follows the current count.
bool CMidiIn::IsUsable() const {
    return m_hMidiIn != nullptr || m_nDevice == static_cast<int>(midiInGetNumDevs());
}
