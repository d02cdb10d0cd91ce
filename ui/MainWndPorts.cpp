// The MIDI ports: one output and one input, each replaced whole by a new choice of device.
#include "ui/MainWnd.h"

#include "core/Loop.h"
#include "midi/MidiIn.h"
#include "midi/MidiOut.h"
#include "platform/system/MMSystem.h"
#include "platform/windowing/MessageBox.h"

namespace {
constexpr const char* kMidiOutFailure =
    "Vortiplex could not obtain the desired MIDI output device.\n\nThis is normally because some "
    "other program is using it. You should quit the other program and try again, or change MIDI "
    "device.";
constexpr const char* kMidiInFailure =
    "Vortiplex could not obtain the desired MIDI input device.\n\nThis is normally because some "
    "other program is using it. You should quit the other program and try again, or change MIDI "
    "device.";
} // namespace

bool CMainWnd::SelectMidiOut(int nDevice) {
    m_nOutDevice = nDevice;
    // The playing loop sends through the port that is about to close.
    CLoop::StopPlaying();
    m_pMidiOut.reset();
    m_pMidiOut = std::make_unique<CMidiOut>(nDevice);
    if (m_pMidiOut->IsUsable())
        return true;
    AfxMessageBox(kMidiOutFailure, MB_ICONERROR);
    m_nOutDevice = static_cast<int>(midiOutGetNumDevs());
    return false;
}

bool CMainWnd::SelectMidiIn(int nDevice) {
    m_nInDevice = nDevice;
    m_pMidiIn.reset();
    m_pMidiIn = std::make_unique<CMidiIn>(nDevice);
    if (m_pMidiIn->IsUsable())
        return true;
    AfxMessageBox(kMidiInFailure, MB_ICONERROR);
    m_nInDevice = static_cast<int>(midiInGetNumDevs());
    return false;
}
