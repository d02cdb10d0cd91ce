// The MIDI ports as the user meets them: a device chosen is the sequencer's to open, and the user
// is told when it cannot be had.
#include "ui/MainWnd.h"

#include "ui/MessageBox.h"
#include "ui/PortMessages.h"

bool CMainWnd::SelectMidiOut(int nDevice) {
    if (m_sequencer.SelectMidiOut(nDevice))
        return true;
    const OutputOpen why = m_sequencer.OutOpenResult();
    ShowMessageBox(this,
                   why == OutputOpen::NoSoundFont     ? kNoSoundFont
                   : why == OutputOpen::NoAudioOutput ? kNoAudioOutput
                                                      : kMidiOutFailure,
                   EBoxKind::Error);
    return false;
}

bool CMainWnd::SelectMidiIn(int nDevice) {
    if (m_sequencer.SelectMidiIn(nDevice))
        return true;
    ShowMessageBox(this, kMidiInFailure, EBoxKind::Error);
    return false;
}
