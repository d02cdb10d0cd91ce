// The MIDI settings dialog, opened by the settings button.
#include "ui/MainWnd.h"

#include "ui/MidiSettingsDlg.h"

void CMainWnd::OnMidiSettings() {
    // The loop being edited would go on sounding under a dialog that changes its port; another
    // playing loop goes on until the output device changes.
    m_sequencer.StopCurrentLoop();
    // The settings reach the settings file when the window closes, as every other setting does.
    CMidiSettingsDlg dlg(*this);
    m_pMidiSettingsDlg = &dlg;
    dlg.DoModal();
    m_pMidiSettingsDlg = nullptr;
    ShowTempoSource();
}
