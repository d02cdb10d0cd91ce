// The MIDI settings dialog: the output and input devices, the two channels, the first control
// note, the first layer note (off unless ticked) and echo, sync with other gear (MIDI clock out,
// MIDI clock in, JACK's transport and an Ableton Link session, with the number of other programs
// in it, refreshed while open) and recording (the record control, the take mode, the count-in,
// and the metronome's choice, channel and notes). A device takes effect the moment its list
// changes, so the user can switch to an instrument and play it while the dialog is open; the
// dialog learns the first control note from such a note, or, while its Learn button is down, the
// first layer note, and the record control likewise, from a note or a controller, after its
// Learn. The other choices reach the main window only on OK. Cancel (the button, Escape, the
// close box) reopens the devices that were in use when the dialog opened.
//
// A lead of the transport that waits for another program to let go of it is told in the
// dialog's status line when the dialog opens; nothing is shown otherwise.
//
// While the dialog is open it is the sequencer's learner of the first control note: it takes every
// MIDI input message, so input neither cues loops nor is echoed then.
//
// Each field is named by its label, which carries its access key; the controls' ids are their
// object names.
//
// User-interface thread only.
#pragma once

#include "core/Sequencer.h"

#include <QDialog>
#include <QTimer>

#include <string>

class CMainWnd;
class QCheckBox;
class QGroupBox;
class QPushButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class CMidiSettingsDlg : public QDialog, private IStartNoteLearner {
public:
    static constexpr int IDD = 131;
    static constexpr int IDC_OUTPUT = 1019;
    static constexpr int IDC_INPUT = 1020;
    static constexpr int IDC_OUT_CHANNEL = 1021;
    static constexpr int IDC_IN_CHANNEL = 1017;
    static constexpr int IDC_START_NOTE = 1025;
    static constexpr int IDC_ECHO = 1026;
    static constexpr int IDC_SEND_CLOCK = 1027;
    static constexpr int IDC_FOLLOW_CLOCK = 1028;
    static constexpr int IDC_JACK_TRANSPORT = 1029;
    static constexpr int IDC_TRANSPORT_STATUS = 1030;
    static constexpr int IDC_LAYER_NOTES = 1031;
    static constexpr int IDC_LAYER_NOTE = 1032;
    static constexpr int IDC_LEARN_LAYER = 1033;
    static constexpr int IDC_LINK = 1034;
    static constexpr int IDC_LINK_PEERS = 1035;
    static constexpr int IDC_RECORD_CONTROL = 1036;
    static constexpr int IDC_LEARN_RECORD_CONTROL = 1037;
    static constexpr int IDC_NO_RECORD_CONTROL = 1038;
    static constexpr int IDC_TAKE_MODE = 1039;
    static constexpr int IDC_COUNT_IN = 1040;
    static constexpr int IDC_METRONOME = 1041;
    static constexpr int IDC_METRONOME_CHANNEL = 1042;
    static constexpr int IDC_CLICK_NOTE = 1043;
    static constexpr int IDC_ACCENT_NOTE = 1044;
    // How often the Link line is read again while the dialog is open.
    static constexpr int kLinkPeersMs = 500;
    static constexpr const char* kNoLink = "This build of Vortiplex has no Ableton Link.";
    static constexpr const char* kCaption = "Alter MIDI input / output settings";
    // The transport list's items, in the order of TransportMode.
    static constexpr const char* kTransportItems[] = {"Off", "Follow", "Lead"};
    // In the order of TakeMode, of bars and of MetronomeMode.
    static constexpr const char* kTakeModeItems[] = {"Merge", "Replace", "One pass"};
    static constexpr const char* kCountInItems[] = {"None", "1 bar", "2 bars"};
    static constexpr const char* kMetronomeItems[] = {"Off", "While armed", "Always"};
    static constexpr const char* kLeadWaits =
        "Another program leads JACK's transport: Vortiplex leads once it lets go.";

    // Edits the settings of mainWnd's sequencer, over mainWnd, which outlives the dialog.
    explicit CMidiSettingsDlg(CMainWnd& mainWnd);
    ~CMidiSettingsDlg() override;

    // Fills the dialog from the sequencer and runs it; its result.
    int DoModal();
    // Fills the fields from the sequencer and starts learning from the input.
    void OnInitDialog();
    // Writes the channels, the first control note, echo, the sync choices and recording's into the
    // sequencer.
    void accept() override;
    // Reopens the devices of the opening, both of them, afresh.
    void reject() override;
    // Ends the passing of MIDI input to the dialog, however the dialog ends.
    void done(int nResult) override;

    void OnSelChangeOutput();
    void OnSelChangeInput();
    // The lists filled afresh with the devices there are now, each showing the device the
    // sequencer has: the lists changed, or a device asked for opened or was refused meanwhile.
    void ShowDevices();

    QComboBox* m_pOutput;
    QComboBox* m_pInput;
    QSpinBox* m_pOutChannel;
    QSpinBox* m_pInChannel;
    QLineEdit* m_pStartNote;
    QCheckBox* m_pLayerNotes;
    QLineEdit* m_pLayerNote;
    QPushButton* m_pLearnLayer;
    QCheckBox* m_pEcho;
    QCheckBox* m_pSendClock;
    QCheckBox* m_pFollowClock;
    QComboBox* m_pJackTransport;
    QLabel* m_pTransportStatus;
    QLineEdit* m_pRecordControl;
    QPushButton* m_pLearnRecordControl;
    QPushButton* m_pNoRecordControl;
    QComboBox* m_pTakeMode;
    QComboBox* m_pCountIn;
    QComboBox* m_pMetronome;
    QSpinBox* m_pMetronomeChannel;
    QSpinBox* m_pClickNote;
    QSpinBox* m_pAccentNote;
    QCheckBox* m_pLink;
    QLabel* m_pLinkPeers;
    int m_nStartNote = 0;
    // The record control as the dialog shows it: a note or a controller, or neither.
    int m_nRecordNote = RecordSettings::kNoControl;
    int m_nRecordCC = RecordSettings::kNoControl;
    int m_nLayerNote = 0;
    int m_nOrigOutDevice = 0;
    int m_nOrigInDevice = 0;
    std::string m_strOrigOutDevice;
    std::string m_strOrigInDevice;

private:
    void LayOut();
    // A note-on on the input channel, as its field shows it, becomes the first control note;
    // everything else is dropped.
    int LearningChannel() const override;
    void OnStartNoteLearned(int nNote) override;
    void OnControllerLearned(int nController) override;
    void ShowStartNote();
    void ShowRecordControl();
    QGroupBox* LayOutRecording();
    // Ticking the layer notes on makes the next note played the first one.
    void OnLayerNotesTicked();
    void ShowLayerNote();
    // The item chosen in a list; with none chosen, the first.
    static int ChosenItem(QComboBox& combo);
    TransportMode ChosenTransport() const;
    // The Link line: the programs in the session while it is joined, what the build lacks.
    void ShowLinkPeers();

    CMainWnd& m_mainWnd;
    bool m_bLearning = false;
    QTimer m_linkPeersTimer;
};
