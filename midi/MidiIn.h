// One MIDI input device, opened and started by index for the life of the object, delivering to
// the receiver it is given: each short message arrives there as MM_MIM_DATA on the user-interface
// thread, with this port's handle in wParam and the packed message in lParam.
// The index equal to the device count is None: usable, opens nothing.
//
// A device that opens but will not start delivers nothing, so the port closes it again and counts
// as failed (not usable): the user is told, as for a device that could not be opened, rather than
// left waiting for input that never comes.
//
// Threads: made and deleted on the user-interface thread.
#pragma once

#include "platform/system/MMSystem.h"

class CMidiIn {
public:
    // hReceiver: the message target input is posted to; null opens the device all the same, and
    // its messages go nowhere.
    CMidiIn(int nDevice, HWND hReceiver);
    ~CMidiIn();
    CMidiIn(const CMidiIn&) = delete;
    CMidiIn& operator=(const CMidiIn&) = delete;

    bool IsUsable() const;
    // The handle that input messages carry in wParam; null without a device.
    HMIDIIN Handle() const { return m_hMidiIn; }
    // Where the device's sync messages go as they arrive besides (midiInSetRealTimeInput); null
    // for nowhere. pInput must outlive the port.
    void SetRealTimeInput(IRealTimeInput* pInput);

private:
    HMIDIIN m_hMidiIn = nullptr;
    int m_nDevice;
};
