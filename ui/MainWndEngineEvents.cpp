// What the engine tells the window, drained from the sequencer's events whenever the engine wakes
// the window (core/EngineEvents.h): the play cursor, the settings button flashing on input, the
// MIDI system lost, the tempo followed.
#include "ui/MainWnd.h"

void CMainWnd::DrainEngineEvents() {
    EngineEvent event;
    while (m_sequencer.TakeEvent(event))
        ShowEngineEvent(event);
}

// Before the window exists (or after it went) what would be drawn is not: there is nothing to
// draw it in.
void CMainWnd::ShowEngineEvent(const EngineEvent& event) {
    switch (event.kind) {
    case EngineEvent::Kind::Position:
        if (m_wndNotes.GetSafeHwnd())
            m_wndNotes.SendMessage(WM_LOOP_POSITION, static_cast<WPARAM>(event.nValue), 0);
        break;
    case EngineEvent::Kind::MidiActivity:
        OnMidiActivity();
        break;
    case EngineEvent::Kind::MidiSystemLost:
        OnMidiSystemLost(event.bHadOutput, event.bHadInput);
        break;
    case EngineEvent::Kind::TempoFollowed:
    case EngineEvent::Kind::EventsDropped:
        // A position lost comes again with the next step; the tempo is shown as it is now.
        if (GetSafeHwnd() && m_sequencer.FollowsTempo())
            DrawTempo();
        break;
    default:
        break;
    }
}
