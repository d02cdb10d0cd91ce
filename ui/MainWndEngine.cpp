// What the engine tells the window, all of it here: its events (core/EngineEvents.h), drained on
// the user-interface thread whenever the engine wakes the window through its pump
// (EngineEventPump.h): the play position of the current loop (the note window's cursor), what
// plays and is cued (the loop display, MainWndLayers.cpp), MIDI input heard while the settings
// dialog is closed (the settings button flashes), the MIDI system gone or a device refused (the
// user is told), a device opened or the lists changed (the settings dialog, when open, shows them
// as they come), the tempo followed, what recording does and the takes it wrote. The engine never
// waits for the window.
#include "ui/MainWnd.h"

#include "ui/MessageBox.h"
#include "ui/MidiSettingsDlg.h"
#include "ui/PortMessages.h"

void CMainWnd::DrainEngineEvents() {
    EngineEvent event;
    while (m_sequencer.TakeEvent(event))
        ShowEngineEvent(event);
    ShowDevicesOnTheirWay();
}

void CMainWnd::ShowEngineEvent(const EngineEvent& event) {
    switch (event.kind) {
    case EngineEvent::Kind::Position:
        // The main loop tells its positions whichever loop is current; a layer only as it is.
        if (event.pLoop == &m_sequencer.CurrentLoop())
            m_wndNotes.OnLoopPosition(event.nValue);
        break;
    case EngineEvent::Kind::PlayChanged:
        OnPlayChanged();
        break;
    case EngineEvent::Kind::MidiActivity:
        OnMidiActivity();
        break;
    // A device's time on its way ends before the user is told why it did.
    case EngineEvent::Kind::MidiSystemLost:
        ShowDevicesOnTheirWay();
        OnMidiSystemLost(event.bHadOutput, event.bHadInput);
        break;
    case EngineEvent::Kind::OutputRefused:
        ShowDevicesInSettings();
        ShowDevicesOnTheirWay();
        OnMidiOutRefused(static_cast<OutputOpen>(event.nValue));
        break;
    case EngineEvent::Kind::InputRefused:
        ShowDevicesInSettings();
        ShowDevicesOnTheirWay();
        OnMidiInRefused();
        break;
    case EngineEvent::Kind::OutputOpened:
    case EngineEvent::Kind::InputOpened:
    case EngineEvent::Kind::DevicesChanged:
        ShowDevicesInSettings();
        break;
    case EngineEvent::Kind::RecordState:
        OnRecordStateChanged();
        break;
    case EngineEvent::Kind::TakeWritten:
        // The loop shown may be among those the take wrote into.
        m_wndNotes.update();
        break;
    case EngineEvent::Kind::EventsDropped:
        // What plays may have changed meanwhile: shown as the engine says it is now.
        OnPlayChanged();
        [[fallthrough]];
    case EngineEvent::Kind::TempoFollowed:
        // A position lost comes again with the next step; the tempo is shown as it is now.
        if (m_sequencer.FollowsTempo()) {
            DrawTempo();
            TellAccessibleValues();
        }
        break;
    default:
        break;
    }
}

void CMainWnd::ShowDevicesInSettings() {
    if (m_pMidiSettingsDlg)
        m_pMidiSettingsDlg->ShowDevices();
}

void CMainWnd::OnMidiActivity() {
    FlashActivity();
}

// The settings button's colours inverted: after an odd number of messages it stays inverted until
// the next repaint of the whole window, after an even number it looks as before.
void CMainWnd::FlashActivity() {
    m_bActivityShown = !m_bActivityShown;
    update(m_rcHot[kMidiSettings]);
}

void CMainWnd::OnMidiSystemLost(bool bHadOutput, bool bHadInput) {
    if (bHadOutput)
        ShowMessageBox(this, kMidiOutFailure, EBoxKind::Error);
    else if (bHadInput)
        ShowMessageBox(this, kMidiInFailure, EBoxKind::Error);
}
