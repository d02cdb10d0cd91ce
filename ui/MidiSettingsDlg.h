// The MIDI settings dialog: the output and input devices, the two channels, the first control
// note and echo, and sync with other gear: MIDI clock out, MIDI clock in and JACK's transport. A
// device takes effect the moment its list changes, so the user can switch to an instrument and
// play it while the dialog is open; the dialog learns the first control note from such a note.
// Channels, the first control note, echo and the sync choices reach the main window only on OK.
// Cancel reopens the devices that were in use when the dialog opened.
//
// A lead of the transport that waits for another program to let go of it is told in the
// dialog's status line when the dialog opens; nothing is shown otherwise.
//
// While the dialog is open it is the sequencer's learner of the first control note: it takes every
// MIDI input message, so input neither cues loops nor is echoed then.
//
// User-interface thread only.
#pragma once

#include <string>

#include "core/Sequencer.h"
#include "platform/windowing/ComboBox.h"
#include "platform/windowing/Dialog.h"
#include "platform/windowing/SpinButtonCtrl.h"

class CMainWnd;

class CMidiSettingsDlg : public CDialog, private IStartNoteLearner {
public:
    static constexpr UINT IDD = 131;
    static constexpr int IDC_OUTPUT = 1019;
    static constexpr int IDC_INPUT = 1020;
    static constexpr int IDC_OUT_CHANNEL = 1021;
    static constexpr int IDC_OUT_CHANNEL_SPIN = 1022;
    static constexpr int IDC_IN_CHANNEL = 1017;
    static constexpr int IDC_IN_CHANNEL_SPIN = 1018;
    static constexpr int IDC_START_NOTE = 1025;
    static constexpr int IDC_ECHO = 1026;
    static constexpr int IDC_SEND_CLOCK = 1027;
    static constexpr int IDC_FOLLOW_CLOCK = 1028;
    static constexpr int IDC_JACK_TRANSPORT = 1029;
    static constexpr int IDC_TRANSPORT_STATUS = 1030;
    // The transport list's items, in the order of TransportMode.
    static constexpr const char* kTransportItems[] = {"Off", "Follow", "Lead"};
    static constexpr const char* kLeadWaits =
        "Another program leads JACK's transport: Vortiplex leads once it lets go.";

    // Edits the settings of mainWnd's sequencer; mainWnd outlives the dialog. The dialog has no
    // parent window.
    explicit CMidiSettingsDlg(CMainWnd& mainWnd);

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Writes the channels, the first control note, echo and the sync choices into the sequencer
    // when they are valid; otherwise the user has been told why and the dialog stays open.
    void OnOK() override;
    // Reopens the devices of the opening, both of them, afresh.
    void OnCancel() override;
    // Ends the passing of MIDI input to the dialog.
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnSelChangeOutput();
    void OnSelChangeInput();
    // The lists filled afresh with the devices there are now, each showing the device the
    // sequencer has: the lists changed, or a device asked for opened or was refused meanwhile.
    void ShowDevices();

    CComboBox m_cbOutput;
    CComboBox m_cbInput;
    CSpinButtonCtrl m_spinOutChannel;
    CSpinButtonCtrl m_spinInChannel;
    CComboBox m_cbJackTransport;
    int m_nInChannel = 1;
    int m_nOutChannel = 1;
    int m_nStartNote = 0;
    BOOL m_bEcho = FALSE;
    BOOL m_bSendClock = FALSE;
    BOOL m_bFollowClock = FALSE;
    CString m_strTransportStatus;
    int m_nOrigOutDevice = 0;
    int m_nOrigInDevice = 0;
    std::string m_strOrigOutDevice;
    std::string m_strOrigInDevice;

private:
    // A note-on on the input channel, as last exchanged with its field, becomes the first
    // control note; everything else is dropped.
    int LearningChannel() const override { return m_nInChannel; }
    void OnStartNoteLearned(int nNote) override;
    // The item chosen in a list; with none chosen, the first.
    static int ChosenItem(CComboBox& combo);
    void FillTransportList(TransportMode mode);
    TransportMode ChosenTransport() const;

    CMainWnd& m_mainWnd;
};
