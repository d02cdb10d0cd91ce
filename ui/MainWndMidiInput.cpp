// MIDI input from the input device, one short message per MM_MIM_DATA, in arrival order: while
// the settings dialog is open it takes every message; otherwise the settings button flashes, and
// a note-on on the input channel in the control range cues a loop or stops playback, while every
// other message on that channel is echoed on the output channel when echo is on.
#include "ui/MainWnd.h"

#include "core/Loop.h"
#include "midi/MidiOut.h"
#include "midi/ShortMessage.h"
#include "platform/windowing/ClientDC.h"
#include "skin/GlobalPalette.h"
#include "ui/MidiSettingsDlg.h"

using namespace ShortMessage;

namespace {

constexpr int kMidiSettingsHotSpot = 3;

// Program change and channel pressure carry one data byte: whatever lies in the second byte's
// place is not theirs and must not go out with them.
bool HasOneDataByte(DWORD dwMsg) {
    return Kind(dwMsg) == kProgramChange || Kind(dwMsg) == kChannelPressure;
}

} // namespace

LRESULT CMainWnd::OnMidiInData(WPARAM wParam, LPARAM lParam) {
    // The open settings dialog takes every message (it learns the first control note from it);
    // nothing else happens to it then: no cue, no echo, no activity mark.
    if (m_pSettingsDlg) {
        m_pSettingsDlg->SendMessage(MM_MIM_DATA, wParam, lParam);
        return 0;
    }
    FlashActivity();
    const DWORD dwMsg = static_cast<DWORD>(lParam) & kMessageMask;
    // System messages carry no channel: their low bits are part of what they are, so none of them
    // is taken for a message on the input channel (a clock echoed with its low bits replaced
    // would be another message).
    if (IsSystem(dwMsg) || Channel(dwMsg) != m_nInChannel)
        return 0;
    if (IsControlNote(dwMsg)) {
        const int i = DataByte1(dwMsg) - m_nStartNote;
        if (i == m_nLoops)
            CLoop::StopPlaying();
        else
            m_apLoops[i]->Cue(m_pMidiOut.get(), m_nTempo);
        return 0;
    }
    if (m_bEcho)
        Echo(dwMsg);
    return 0;
}

// A note-on in the control range: the first control note and the m_nLoops above it cue the
// loops, the one after them stops playback. A note-on of velocity 0 is how most instruments
// release a key; it is passed over like the note-off it stands for, so that letting go of a
// control key neither cues its loop again nor stops twice.
bool CMainWnd::IsControlNote(DWORD dwMsg) const {
    if (Kind(dwMsg) != kNoteOn || DataByte2(dwMsg) == 0)
        return false;
    const int nNote = DataByte1(dwMsg);
    return nNote >= m_nStartNote && nNote <= m_nStartNote + m_nLoops;
}

// The message moved to the output channel, all else as it came and of the same length.
void CMainWnd::Echo(DWORD dwMsg) {
    DWORD dwOut = (dwMsg & ~kChannelMask) | static_cast<DWORD>(OutChannel() - 1);
    if (HasOneDataByte(dwMsg))
        dwOut &= ~kSecondDataByteMask;
    m_pMidiOut->Send(dwOut);
}

// The settings button's colours inverted: after an odd number of messages it stays inverted until
// the next repaint, after an even number it looks as before.
void CMainWnd::FlashActivity() {
    CClientDC dc(this);
    if (g_pGlobalPalette)
        g_pGlobalPalette->SelectInto(&dc);
    dc.InvertRect(&m_rcHot[kMidiSettingsHotSpot]);
}
