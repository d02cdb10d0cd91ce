// MIDI input from the input device, one short message per MM_MIM_DATA, in arrival order.
#include "ui/MainWnd.h"

#include "ui/MidiSettingsDlg.h"

LRESULT CMainWnd::OnMidiInData(WPARAM wParam, LPARAM lParam) {
    // The open settings dialog takes every message (it learns the first control note from it);
    // nothing else happens to it then: no cue, no echo, no activity mark.
    if (m_pSettingsDlg) {
        m_pSettingsDlg->SendMessage(MM_MIM_DATA, wParam, lParam);
        return 0;
    }
    // With the dialog closed the message is for the performance (the activity mark, then a cue,
    // a stop or an echo); that dispatch is not built yet, so such input is dropped.
    return 0;
}
