// The MIDI ports: one output and one input, each replaced whole by a new choice of device.
#include "ui/MainWnd.h"

#include "core/Loop.h"
#include "midi/MidiIn.h"
#include "midi/MidiOut.h"
#include "platform/system/MMSystem.h"
#include "platform/windowing/MessageBox.h"
#include "ui/DeviceList.h"

namespace {
constexpr const char* kMidiOutFailure =
    "Vortiplex could not obtain the desired MIDI output device.\n\nThis is normally because some "
    "other program is using it. You should quit the other program and try again, or change MIDI "
    "device.";
constexpr const char* kMidiInFailure =
    "Vortiplex could not obtain the desired MIDI input device.\n\nThis is normally because some "
    "other program is using it. You should quit the other program and try again, or change MIDI "
    "device.";
// What the device lists show for a device index: its name, or the None entry's text.
std::string OutputDeviceName(int nDevice) {
    MIDIOUTCAPSA caps;
    if (nDevice == static_cast<int>(midiOutGetNumDevs()))
        return kNoMidiDeviceItem;
    if (nDevice < 0 || midiOutGetDevCapsA(static_cast<UINT>(nDevice), &caps, sizeof caps) != 0)
        return {};
    return caps.szPname;
}

std::string InputDeviceName(int nDevice) {
    MIDIINCAPSA caps;
    if (nDevice == static_cast<int>(midiInGetNumDevs()))
        return kNoMidiDeviceItem;
    if (nDevice < 0 || midiInGetDevCapsA(static_cast<UINT>(nDevice), &caps, sizeof caps) != 0)
        return {};
    return caps.szPname;
}

} // namespace

namespace {
// The index in 0..nDevices (the last is None) whose name is the one given, or nFallback.
template <class NameOf>
int FindDevice(const std::string& name, int nDevices, NameOf nameOf, int nFallback) {
    if (name.empty())
        return nFallback;
    for (int n = 0; n <= nDevices; ++n) {
        if (nameOf(n) == name)
            return n;
    }
    return nFallback;
}
} // namespace

int CMainWnd::FindOutputDevice(const std::string& name, int nFallback) const {
    return FindDevice(
        name, static_cast<int>(midiOutGetNumDevs()), [this](int n) { return OutputDeviceName(n); },
        nFallback);
}

int CMainWnd::FindInputDevice(const std::string& name, int nFallback) const {
    return FindDevice(
        name, static_cast<int>(midiInGetNumDevs()), [this](int n) { return InputDeviceName(n); },
        nFallback);
}

void CMainWnd::OnMidiSystemLost() {
    const bool bHadOutput = !m_strOutDeviceName.empty() && m_strOutDeviceName != kNoMidiDeviceItem;
    const bool bHadInput = !m_strInDeviceName.empty() && m_strInDeviceName != kNoMidiDeviceItem;
    // The lists are read again: what is left (nothing, or a server already back) decides None.
    SelectMidiOut(static_cast<int>(midiOutGetNumDevs()));
    SelectMidiIn(static_cast<int>(midiInGetNumDevs()));
    if (bHadOutput)
        AfxMessageBox(kMidiOutFailure, MB_ICONERROR);
    else if (bHadInput)
        AfxMessageBox(kMidiInFailure, MB_ICONERROR);
}

bool CMainWnd::SelectMidiOut(int nDevice) {
    m_nOutDevice = nDevice;
    // The playing loop sends through the port that is about to close.
    CLoop::StopPlaying();
    m_pMidiOut.reset();
    m_pMidiOut = std::make_unique<CMidiOut>(nDevice);
    if (m_pMidiOut->IsUsable()) {
        m_strOutDeviceName = OutputDeviceName(nDevice);
        return true;
    }
    AfxMessageBox(kMidiOutFailure, MB_ICONERROR);
    m_nOutDevice = static_cast<int>(midiOutGetNumDevs());
    m_strOutDeviceName = kNoMidiDeviceItem;
    return false;
}

bool CMainWnd::SelectMidiIn(int nDevice) {
    m_nInDevice = nDevice;
    m_pMidiIn.reset();
    m_pMidiIn = std::make_unique<CMidiIn>(nDevice);
    if (m_pMidiIn->IsUsable()) {
        m_strInDeviceName = InputDeviceName(nDevice);
        return true;
    }
    AfxMessageBox(kMidiInFailure, MB_ICONERROR);
    m_nInDevice = static_cast<int>(midiInGetNumDevs());
    m_strInDeviceName = kNoMidiDeviceItem;
    return false;
}
