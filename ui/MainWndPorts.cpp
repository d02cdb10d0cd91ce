// The MIDI ports as the user meets them: a device chosen is the sequencer's to open, and the user
// is told when it cannot be had, at once or when its MIDI system says so.
#include "ui/MainWnd.h"

#include "ui/MessageBox.h"
#include "ui/PortMessages.h"

// A refusal at once is told before this returns; one that comes later, when it comes.
bool CMainWnd::SelectMidiOut(int nDevice) {
    const bool bUsable = m_sequencer.SelectMidiOut(nDevice);
    DrainEngineEvents();
    return bUsable;
}

bool CMainWnd::SelectMidiIn(int nDevice) {
    const bool bUsable = m_sequencer.SelectMidiIn(nDevice);
    DrainEngineEvents();
    return bUsable;
}

void CMainWnd::OnMidiOutRefused(OutputOpen why) {
    ShowMessageBox(this,
                   why == OutputOpen::NoSoundFont     ? kNoSoundFont
                   : why == OutputOpen::NoAudioOutput ? kNoAudioOutput
                                                      : kMidiOutFailure,
                   EBoxKind::Error);
}

void CMainWnd::OnMidiInRefused() {
    ShowMessageBox(this, kMidiInFailure, EBoxKind::Error);
}
