#include "ui/MidiSettingsDlg.h"

#include "platform/windowing/DataExchange.h"
#include "platform/windowing/Wnd.h"
#include "ui/DeviceList.h"
#include "ui/MainWnd.h"

// Complete, for attaching the lists by exchange.
#include <QComboBox>

#include <iterator>

namespace {

constexpr int kFirstChannel = 1;
constexpr int kLastChannel = 16;

static_assert(std::size(CMidiSettingsDlg::kTransportItems) ==
              static_cast<std::size_t>(TransportMode::Lead) + 1);

} // namespace

CMidiSettingsDlg::CMidiSettingsDlg(CMainWnd& mainWnd) : CDialog(IDD, nullptr), m_mainWnd(mainWnd) {}

void CMidiSettingsDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_OUTPUT, m_cbOutput);
    DDX_Control(pDX, IDC_INPUT, m_cbInput);
    DDX_Control(pDX, IDC_OUT_CHANNEL_SPIN, m_spinOutChannel);
    DDX_Control(pDX, IDC_IN_CHANNEL_SPIN, m_spinInChannel);
    DDX_Control(pDX, IDC_JACK_TRANSPORT, m_cbJackTransport);
    DDX_Text(pDX, IDC_IN_CHANNEL, m_nInChannel);
    DDV_MinMaxInt(pDX, m_nInChannel, kFirstChannel, kLastChannel);
    DDX_Text(pDX, IDC_OUT_CHANNEL, m_nOutChannel);
    DDV_MinMaxInt(pDX, m_nOutChannel, kFirstChannel, kLastChannel);
    DDX_Text(pDX, IDC_START_NOTE, m_nStartNote);
    DDX_Check(pDX, IDC_ECHO, m_bEcho);
    DDX_Check(pDX, IDC_SEND_CLOCK, m_bSendClock);
    DDX_Check(pDX, IDC_FOLLOW_CLOCK, m_bFollowClock);
    DDX_Text(pDX, IDC_TRANSPORT_STATUS, m_strTransportStatus);
}

BOOL CMidiSettingsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const LPARAM channelRange = MAKELPARAM(kLastChannel, kFirstChannel);
    m_spinInChannel.SendMessage(UDM_SETRANGE, 0, channelRange);
    m_spinOutChannel.SendMessage(UDM_SETRANGE, 0, channelRange);

    CSequencer& seq = m_mainWnd.Sequencer();
    m_nOutChannel = seq.OutChannel();
    m_nInChannel = seq.InChannel();
    m_nStartNote = seq.StartNote();
    m_bEcho = seq.Echo() ? TRUE : FALSE;
    m_bSendClock = seq.SendClock() ? TRUE : FALSE;
    m_bFollowClock = seq.FollowClock() ? TRUE : FALSE;
    FillTransportList(seq.JackTransport());
    m_strTransportStatus = seq.TransportLeadState() == TransportLead::Waiting ? kLeadWaits : "";

    FillMidiOutList(m_cbOutput);
    m_cbOutput.SetCurSel(seq.OutDevice());
    FillMidiInList(m_cbInput);
    m_cbInput.SetCurSel(seq.InDevice());

    m_nOrigOutDevice = seq.OutDevice();
    m_nOrigInDevice = seq.InDevice();
    m_strOrigOutDevice = seq.OutDeviceName();
    m_strOrigInDevice = seq.InDeviceName();
    UpdateData(FALSE);
    seq.SetStartNoteLearner(this);
    return TRUE;
}

void CMidiSettingsDlg::FillTransportList(TransportMode mode) {
    m_cbJackTransport.ResetContent();
    for (const char* pszItem : kTransportItems)
        m_cbJackTransport.AddString(pszItem);
    m_cbJackTransport.SetCurSel(static_cast<int>(mode));
}

// A filled drop-down list always has an item chosen; were none chosen, the transport is off.
TransportMode CMidiSettingsDlg::ChosenTransport() const {
    const int nItem = m_cbJackTransport.GetCurSel();
    return nItem > 0 && nItem < static_cast<int>(std::size(kTransportItems))
               ? static_cast<TransportMode>(nItem)
               : TransportMode::Off;
}

int CMidiSettingsDlg::ChosenItem(CComboBox& combo) {
    const int nItem = combo.GetCurSel();
    if (nItem >= 0)
        return nItem;
    combo.SetCurSel(0);
    return 0;
}

// The list was filled when the dialog opened; devices that came or went since are found by the
// text of the item chosen, and a device that went is refused like one another program holds.
// Afterwards the list shows the devices there are now, with the one the main window holds.
void CMidiSettingsDlg::OnSelChangeOutput() {
    UpdateData(TRUE);
    const int nDevice = MidiOutDeviceOfItem(m_cbOutput, ChosenItem(m_cbOutput));
    const bool bOpened = m_mainWnd.SelectMidiOut(nDevice);
    if (!IsMidiOutListCurrent(m_cbOutput)) {
        FillMidiOutList(m_cbOutput);
        m_cbOutput.SetCurSel(m_mainWnd.Sequencer().OutDevice());
    } else if (!bOpened) {
        m_cbOutput.SetCurSel(OutputDeviceCount());
    }
}

void CMidiSettingsDlg::OnSelChangeInput() {
    UpdateData(TRUE);
    const int nDevice = MidiInDeviceOfItem(m_cbInput, ChosenItem(m_cbInput));
    const bool bOpened = m_mainWnd.SelectMidiIn(nDevice);
    if (!IsMidiInListCurrent(m_cbInput)) {
        FillMidiInList(m_cbInput);
        m_cbInput.SetCurSel(m_mainWnd.Sequencer().InDevice());
    } else if (!bOpened) {
        m_cbInput.SetCurSel(InputDeviceCount());
    }
}

void CMidiSettingsDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    CSequencer& seq = m_mainWnd.Sequencer();
    seq.SetOutChannel(m_nOutChannel);
    seq.SetInChannel(m_nInChannel);
    seq.SetStartNote(m_nStartNote);
    seq.SetEcho(m_bEcho != FALSE);
    seq.SetSendClock(m_bSendClock != FALSE);
    seq.SetFollowClock(m_bFollowClock != FALSE);
    seq.SetJackTransport(ChosenTransport());
    CDialog::OnOK();
}

void CMidiSettingsDlg::OnCancel() {
    // The devices in use when the dialog opened, wherever the lists have moved them since (a
    // program that quit or started shifts the indexes); by their old index when gone.
    m_mainWnd.SelectMidiOut(FindOutputDevice(m_strOrigOutDevice, m_nOrigOutDevice));
    m_mainWnd.SelectMidiIn(FindInputDevice(m_strOrigInDevice, m_nOrigInDevice));
    CDialog::OnCancel();
}

void CMidiSettingsDlg::OnDestroy() {
    CDialog::OnDestroy();
    m_mainWnd.Sequencer().SetStartNoteLearner(nullptr);
}

LRESULT CMidiSettingsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELCHANGE) {
        if (LOWORD(wParam) == IDC_INPUT)
            OnSelChangeInput();
        else if (LOWORD(wParam) == IDC_OUTPUT)
            OnSelChangeOutput();
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CMidiSettingsDlg::OnStartNoteLearned(int nNote) {
    UpdateData(TRUE);
    m_nStartNote = nNote;
    UpdateData(FALSE);
}
