// What MIDI input shows on the panel: the sequencer judges every message (core/Sequencer.h); the
// settings button flashes for each one it hears while the settings dialog is closed.
#include "ui/MainWnd.h"

#include "platform/windowing/ClientDC.h"
#include "skin/GlobalPalette.h"

void CMainWnd::OnMidiActivity() {
    FlashActivity();
}

// The settings button's colours inverted: after an odd number of messages it stays inverted until
// the next repaint, after an even number it looks as before.
void CMainWnd::FlashActivity() {
    if (!GetSafeHwnd())
        return;
    CClientDC dc(this);
    if (g_pGlobalPalette)
        g_pGlobalPalette->SelectInto(&dc);
    dc.InvertRect(&m_rcHot[kMidiSettings]);
}
