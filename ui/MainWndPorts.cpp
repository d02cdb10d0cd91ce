// The MIDI ports as the user meets them: a device chosen is the sequencer's to open, and the user
// is told when it cannot be had.
#include "ui/MainWnd.h"

#include "platform/system/MMSystem.h"
#include "ui/MessageBox.h"
#include "ui/PortMessages.h"

bool CMainWnd::SelectMidiOut(int nDevice) {
    if (m_sequencer.SelectMidiOut(nDevice))
        return true;
    const MMRESULT nWhy = m_sequencer.OutOpenResult();
    ShowMessageBox(this,
                   nWhy == MMSYSERR_NOSOUNDFONT ? kNoSoundFont
                   : nWhy == MMSYSERR_NODRIVER  ? kNoAudioOutput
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
