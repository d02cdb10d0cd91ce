// What the engine tells the window, all of it here and in the note editor's host
// (NoteEditorHost.cpp, the play position): MIDI input heard while the settings dialog is closed
// (the settings button flashes), and the MIDI system gone (the user is told). The engine never
// waits for the window: what it reports is posted and read here on the user-interface thread,
// woken by the posted messages' notifier (PostedMessageWakeup.h).
#include "ui/MainWnd.h"

#include "ui/MessageBox.h"
#include "ui/PortMessages.h"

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
