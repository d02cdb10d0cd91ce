// The MIDI ports as the user meets them: a device chosen is the sequencer's to open, the pointer
// shows while one is slow to come, and the user is told when it cannot be had, at once or when
// its MIDI system says so.
#include "ui/MainWnd.h"

#include "ui/MessageBox.h"
#include "ui/PortMessages.h"

#include <QCursor>
#include <QGuiApplication>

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

void CMainWnd::ShowDevicesOnTheirWay() {
    if (!m_sequencer.IsOutputOpening() && !m_sequencer.IsInputOpening()) {
        m_onItsWayTimer.stop();
        SetOnItsWayShown(false);
    } else if (!m_bOnItsWayShown && !m_onItsWayTimer.isActive()) {
        m_onItsWayTimer.start(kOnItsWayCueMs);
    }
}

// The busy pointer, not the waiting one: the program still takes every click and key.
void CMainWnd::SetOnItsWayShown(bool bShown) {
    if (bShown == m_bOnItsWayShown)
        return;
    m_bOnItsWayShown = bShown;
    if (bShown)
        QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}
