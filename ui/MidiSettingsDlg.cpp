/*
 * Carries the sequencer's settings into widgets and back. DoModal has OnInitDialog fill the fields
 * from the sequencer and register the dialog as its learner, then runs the dialog; edits wait in
 * the widgets and a few members until accept writes them back. The device lists are the exception:
 * a change there goes straight to the main window, and reject reopens the devices noted at the
 * opening. Notes and controllers played meanwhile arrive through the learner callbacks, where the
 * two Learn buttons decide which setting they change. Both accept and reject end in done, which
 * stops the peers timer and gives up the learner's place.
 */
#include "ui/MidiSettingsDlg.h"

#include "ui/DeviceList.h"
#include "ui/DialogFields.h"
#include "ui/MainWnd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <span>

namespace {

// The range a channel field accepts. Values pass between the field and the sequencer unchanged, so
// the sequencer counts channels from 1 as well.
constexpr int kFirstChannel = 1;
constexpr int kLastChannel = 16;
constexpr int kLastNote = 127;
// Device names can be long (a sound server's ports): the lists show this many characters and
// open wider.
constexpr int kListCharacters = 21;
// NoteField doubles this: a field may be at most eight digits wide, room for "127" or "Off" with
// margins.
constexpr int kNoteFieldCharacters = 4;
// OK and Cancel are made by the button box, so LayOut names them by these strings rather than
// through ControlId.
constexpr const char* kOkId = "1";
constexpr const char* kCancelId = "2";
constexpr const char* kStartNoteNote =
    "(This number represents the note that you press to cue the first loop. Play a note on your "
    "MIDI instrument to set it)";
constexpr const char* kLayerNoteNote =
    "(The note that adds the first loop as a layer, the notes above it the loops after it. Press "
    "Learn and play it)";
constexpr const char* kLayerNoteOff = "Off";

// The lists and the enums are tied by position: an item's index is cast to the value and back.
// These checks stop the build when a value is added at the end without its item, or the reverse:
// three transport items need Lead to be 2. They compare lengths, not order, so reordering an enum
// still means reordering its items by hand.
static_assert(std::size(CMidiSettingsDlg::kTransportItems) ==
              static_cast<std::size_t>(TransportMode::Lead) + 1);
static_assert(std::size(CMidiSettingsDlg::kTakeModeItems) ==
              static_cast<std::size_t>(TakeMode::OnePass) + 1);
// Here the index is the number of bars itself: None, 1 bar and 2 bars are items 0 to 2, so
// kMaxCountInBars must be 2.
static_assert(std::size(CMidiSettingsDlg::kCountInItems) == RecordSettings::kMaxCountInBars + 1);
static_assert(std::size(CMidiSettingsDlg::kMetronomeItems) ==
              static_cast<std::size_t>(MetronomeMode::Always) + 1);

// Made empty; ShowDevices fills it. The size policy goes by the minimum length set here and
// ignores the items, so a long device name cannot widen the dialog.
QComboBox* DeviceList(QWidget* pParent, int nId, const char* pszName) {
    auto* pCombo = new QComboBox(pParent);
    pCombo->setObjectName(ControlId(nId));
    pCombo->setAccessibleName(QString::fromLatin1(pszName));
    pCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    pCombo->setMinimumContentsLength(kListCharacters);
    return pCombo;
}

// The spin box holds any value set to its range, so a channel of 0 from the sequencer would show,
// and be written back on OK, as 1.
QSpinBox* ChannelField(QWidget* pParent, int nId, const char* pszName) {
    auto* pSpin = new QSpinBox(pParent);
    pSpin->setObjectName(ControlId(nId));
    pSpin->setAccessibleName(QString::fromLatin1(pszName));
    pSpin->setRange(kFirstChannel, kLastChannel);
    return pSpin;
}

// A note's number as the dialog shows it, read only: played on the instrument to be set.
QLineEdit* NoteField(QWidget* pParent, int nId, const char* pszName) {
    auto* pField = new QLineEdit(pParent);
    pField->setObjectName(ControlId(nId));
    pField->setAccessibleName(QString::fromLatin1(pszName));
    pField->setReadOnly(true);
    pField->setFrame(false);
    pField->setAlignment(Qt::AlignCenter);
    // Out of the focus order, since nothing can be typed here; LayOut's tab chain passes it by.
    pField->setFocusPolicy(Qt::NoFocus);
    pField->setMaximumWidth(pField->fontMetrics().horizontalAdvance(QLatin1Char('0')) *
                            kNoteFieldCharacters * 2);
    return pField;
}

// The items go in as given, so an item's index equals its place in the array, on which ItemValue
// and the casts in accept rely. Qt chooses the first item as soon as it is added to an empty list.
QComboBox* ItemList(QWidget* pParent, int nId, const char* pszName,
                    std::span<const char* const> items) {
    auto* pCombo = new QComboBox(pParent);
    pCombo->setObjectName(ControlId(nId));
    pCombo->setAccessibleName(QString::fromLatin1(pszName));
    for (const char* pszItem : items)
        pCombo->addItem(QString::fromLatin1(pszItem));
    return pCombo;
}

// For notes typed in rather than played: the spin box keeps them within 0 to 127.
QSpinBox* NoteNumberField(QWidget* pParent, int nId, const char* pszName) {
    auto* pSpin = new QSpinBox(pParent);
    pSpin->setObjectName(ControlId(nId));
    pSpin->setAccessibleName(QString::fromLatin1(pszName));
    pSpin->setRange(0, kLastNote);
    return pSpin;
}

QPushButton* Button(QWidget* pParent, int nId, const char* pszText) {
    auto* pButton = new QPushButton(QString::fromLatin1(pszText), pParent);
    pButton->setObjectName(ControlId(nId));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // the focused one instead of OK.
    pButton->setAutoDefault(false);
    return pButton;
}

// The item of a list as the value it stands for: items are in the values' order, and with none
// chosen the first stands.
int ItemValue(const QComboBox& combo) {
    // Qt gives -1 when no item is chosen; the cast in accept would make an invalid enum value of
    // it, so it becomes 0.
    return std::max(0, combo.currentIndex());
}

QCheckBox* Choice(QWidget* pParent, int nId, const char* pszText) {
    auto* pCheck = new QCheckBox(QString::fromLatin1(pszText), pParent);
    pCheck->setObjectName(ControlId(nId));
    return pCheck;
}

// The list takes the row's spare width and the channel keeps its own. The row has no parent until
// the form layout it is added to adopts it.
QHBoxLayout* DeviceRow(QLabel* pChannelLabel, QComboBox* pDevice, QSpinBox* pChannel) {
    auto* pRow = new QHBoxLayout;
    pRow->addWidget(pDevice, 1);
    pRow->addWidget(pChannelLabel);
    pRow->addWidget(pChannel);
    return pRow;
}

} // namespace

// Makes the widgets, lays them out, then connects them, in that order: LayOut uses the widget
// pointers, and the connections come last so that building the dialog sets off no handler. The
// dialog is parent to its widgets and Qt deletes them with it. The fields hold no settings until
// OnInitDialog.
CMidiSettingsDlg::CMidiSettingsDlg(CMainWnd& mainWnd) : QDialog(&mainWnd), m_mainWnd(mainWnd) {
    setObjectName(ControlId(IDD));
    setWindowTitle(QString::fromLatin1(kCaption));
    m_pOutput = DeviceList(this, IDC_OUTPUT, "Output device");
    m_pOutChannel = ChannelField(this, IDC_OUT_CHANNEL, "Output channel");
    m_pInput = DeviceList(this, IDC_INPUT, "Input device");
    m_pInChannel = ChannelField(this, IDC_IN_CHANNEL, "Input channel");
    m_pStartNote = NoteField(this, IDC_START_NOTE, "First control note");
    m_pLayerNotes = Choice(this, IDC_LAYER_NOTES, "First &layer note:");
    m_pLayerNote = NoteField(this, IDC_LAYER_NOTE, "First layer note");
    m_pLearnLayer = new QPushButton(QStringLiteral("Lea&rn"), this);
    m_pLearnLayer->setObjectName(ControlId(IDC_LEARN_LAYER));
    m_pLearnLayer->setAccessibleName(QStringLiteral("Learn the first layer note"));
    // The button's down state is itself the record that a layer note is awaited; no separate flag
    // is kept, and lifting the button ends the wait.
    m_pLearnLayer->setCheckable(true);
    m_pLearnLayer->setAutoDefault(false);
    m_pEcho = Choice(this, IDC_ECHO, "&Echo in->out");
    m_pSendClock = Choice(this, IDC_SEND_CLOCK, "&Send MIDI clock");
    m_pFollowClock = Choice(this, IDC_FOLLOW_CLOCK, "&Follow MIDI clock");
    m_pJackTransport = new QComboBox(this);
    m_pJackTransport->setObjectName(ControlId(IDC_JACK_TRANSPORT));
    m_pJackTransport->setAccessibleName(QStringLiteral("JACK transport"));
    for (const char* pszItem : kTransportItems)
        m_pJackTransport->addItem(QString::fromLatin1(pszItem));
    m_pTransportStatus = new QLabel(this);
    m_pTransportStatus->setObjectName(ControlId(IDC_TRANSPORT_STATUS));
    m_pTransportStatus->setWordWrap(true);
    m_pLink = Choice(this, IDC_LINK, "A&bleton Link");
    m_pLinkPeers = new QLabel(this);
    m_pLinkPeers->setObjectName(ControlId(IDC_LINK_PEERS));
    m_pLinkPeers->setWordWrap(true);
    m_pRecordControl = new QLineEdit(this);
    m_pRecordControl->setObjectName(ControlId(IDC_RECORD_CONTROL));
    m_pRecordControl->setAccessibleName(QStringLiteral("Record control"));
    m_pRecordControl->setReadOnly(true);
    m_pLearnRecordControl = Button(this, IDC_LEARN_RECORD_CONTROL, "Lear&n");
    m_pLearnRecordControl->setAccessibleName(QStringLiteral("Learn the record control"));
    m_pLearnRecordControl->setCheckable(true);
    m_pNoRecordControl = Button(this, IDC_NO_RECORD_CONTROL, "None");
    m_pTakeMode = ItemList(this, IDC_TAKE_MODE, "Take mode", kTakeModeItems);
    m_pCountIn = ItemList(this, IDC_COUNT_IN, "Count-in", kCountInItems);
    m_pMetronome = ItemList(this, IDC_METRONOME, "Metronome", kMetronomeItems);
    m_pMetronomeChannel = ChannelField(this, IDC_METRONOME_CHANNEL, "Metronome channel");
    m_pClickNote = NoteNumberField(this, IDC_CLICK_NOTE, "Click note");
    m_pAccentNote = NoteNumberField(this, IDC_ACCENT_NOTE, "Accent note");
    LayOut();
    // Only connected here: OnInitDialog starts the timer and done stops it.
    QObject::connect(&m_linkPeersTimer, &QTimer::timeout, this, [this] { ShowLinkPeers(); });
    // Clears note and controller together, since ShowRecordControl would otherwise show the one
    // left. A Learn still down is lifted too, or the next note would set a control again.
    QObject::connect(m_pNoRecordControl, &QPushButton::clicked, this, [this] {
        m_nRecordNote = m_nRecordCC = RecordSettings::kNoControl;
        m_pLearnRecordControl->setChecked(false);
        ShowRecordControl();
    });
    // Fires for changes made by code as well as by the user. Code that merely shows a device must
    // block the list's signals, or it would open that device again.
    QObject::connect(m_pOutput, &QComboBox::currentIndexChanged, this,
                     [this] { OnSelChangeOutput(); });
    QObject::connect(m_pInput, &QComboBox::currentIndexChanged, this,
                     [this] { OnSelChangeInput(); });
    QObject::connect(m_pLayerNotes, &QCheckBox::toggled, this, [this] { OnLayerNotesTicked(); });
    // One thing learned at a time: the note played next goes to the Learn pressed last.
    QObject::connect(m_pLearnLayer, &QPushButton::toggled, this, [this](bool bOn) {
        if (bOn)
            m_pLearnRecordControl->setChecked(false);
    });
    // The mirror of the connection above. Lifting the other button emits toggled(false), which
    // neither handler acts on, so the two do not chase each other.
    QObject::connect(m_pLearnRecordControl, &QPushButton::toggled, this, [this](bool bOn) {
        if (bOn)
            m_pLearnLayer->setChecked(false);
    });
}

// For a dialog destroyed without passing through done: the sequencer would otherwise keep a
// pointer to a dead learner. After done the flag is false and the sequencer is left alone.
CMidiSettingsDlg::~CMidiSettingsDlg() {
    if (m_bLearning)
        m_mainWnd.Sequencer().SetStartNoteLearner(nullptr);
}

// Called once, from the constructor, after all the fields exist. Access keys are spread over the
// labels, the check boxes and the buttons, so a new one must be checked against all of them.
void CMidiSettingsDlg::LayOut() {
    auto* pOutputBox = new QGroupBox(QStringLiteral("MIDI output"), this);
    auto* pOutput = new QFormLayout(pOutputBox);
    // A device and its channel on one row, so that the dialog stays within a small screen's
    // height.
    pOutput->addRow(
        LabelFor(this, "&Device:", m_pOutput),
        DeviceRow(LabelFor(this, "&Channel:", m_pOutChannel), m_pOutput, m_pOutChannel));

    auto* pInputBox = new QGroupBox(QStringLiteral("MIDI input"), this);
    auto* pInput = new QFormLayout(pInputBox);
    pInput->addRow(LabelFor(this, "De&vice:", m_pInput),
                   DeviceRow(LabelFor(this, "C&hannel:", m_pInChannel), m_pInput, m_pInChannel));
    pInput->addRow(LabelFor(this, "First control note:", m_pStartNote), m_pStartNote);
    auto* pNote = new QLabel(QString::fromLatin1(kStartNoteNote), this);
    pNote->setWordWrap(true);
    pInput->addRow(pNote);
    auto* pLayerNote = new QHBoxLayout;
    pLayerNote->addWidget(m_pLayerNote);
    pLayerNote->addWidget(m_pLearnLayer);
    pLayerNote->addStretch();
    // The check box stands in the label's place, so the row needs no label of its own.
    pInput->addRow(m_pLayerNotes, pLayerNote);
    auto* pLayerNoteNote = new QLabel(QString::fromLatin1(kLayerNoteNote), this);
    pLayerNoteNote->setWordWrap(true);
    pInput->addRow(pLayerNoteNote);

    auto* pSyncBox = new QGroupBox(QStringLiteral("Sync"), this);
    auto* pSync = new QFormLayout(pSyncBox);
    pSync->addRow(m_pSendClock);
    pSync->addRow(m_pFollowClock);
    pSync->addRow(LabelFor(this, "&JACK transport:", m_pJackTransport), m_pJackTransport);
    pSync->addRow(m_pTransportStatus);
    pSync->addRow(m_pLink);
    pSync->addRow(m_pLinkPeers);

    QGroupBox* pRecordBox = LayOutRecording();

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* pOk = pButtons->button(QDialogButtonBox::Ok);
    QPushButton* pCancel = pButtons->button(QDialogButtonBox::Cancel);
    pOk->setObjectName(QString::fromLatin1(kOkId));
    pCancel->setObjectName(QString::fromLatin1(kCancelId));
    // Enter presses OK from fields that do not take the key themselves.
    pOk->setDefault(true);
    QObject::connect(pButtons, &QDialogButtonBox::accepted, this, &CMidiSettingsDlg::accept);
    QObject::connect(pButtons, &QDialogButtonBox::rejected, this, &CMidiSettingsDlg::reject);
    auto* pFoot = new QHBoxLayout;
    pFoot->addWidget(m_pEcho);
    pFoot->addStretch();
    pFoot->addWidget(pButtons);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pOutputBox);
    pLayout->addWidget(pInputBox);
    pLayout->addWidget(pSyncBox);
    pLayout->addWidget(pRecordBox);
    pLayout->addLayout(pFoot);
    // The dialog keeps to its layout's size hint: the user cannot resize it, and it grows or
    // shrinks when the transport's status line is shown or hidden.
    pLayout->setSizeConstraint(QLayout::SetFixedSize);

    // OK first, where the focus starts; then the fields from the top.
    setTabOrder(pOk, pCancel);
    // Each call puts its second widget right after its first, so the chain must run in order. A
    // field inserted in the middle needs both neighbouring calls changed.
    setTabOrder(pCancel, m_pOutput);
    setTabOrder(m_pOutput, m_pOutChannel);
    setTabOrder(m_pOutChannel, m_pInput);
    setTabOrder(m_pInput, m_pInChannel);
    setTabOrder(m_pInChannel, m_pLayerNotes);
    setTabOrder(m_pLayerNotes, m_pLearnLayer);
    setTabOrder(m_pLearnLayer, m_pEcho);
    setTabOrder(m_pEcho, m_pSendClock);
    setTabOrder(m_pSendClock, m_pFollowClock);
    setTabOrder(m_pFollowClock, m_pJackTransport);
    setTabOrder(m_pJackTransport, m_pLink);
    setTabOrder(m_pLink, m_pLearnRecordControl);
    setTabOrder(m_pLearnRecordControl, m_pNoRecordControl);
    setTabOrder(m_pNoRecordControl, m_pTakeMode);
    setTabOrder(m_pTakeMode, m_pCountIn);
    setTabOrder(m_pCountIn, m_pMetronome);
    setTabOrder(m_pMetronome, m_pMetronomeChannel);
    setTabOrder(m_pMetronomeChannel, m_pClickNote);
    setTabOrder(m_pClickNote, m_pAccentNote);
    pOk->setFocus();
}

// Two fields a row, so that the dialog stays within a screen's height.
QGroupBox* CMidiSettingsDlg::LayOutRecording() {
    auto* pBox = new QGroupBox(QStringLiteral("Recording"), this);
    auto* pGrid = new QGridLayout(pBox);
    auto* pControl = new QHBoxLayout;
    pControl->addWidget(m_pRecordControl);
    pControl->addWidget(m_pLearnRecordControl);
    pControl->addWidget(m_pNoRecordControl);
    pGrid->addWidget(LabelFor(this, "Rec&ord control:", m_pRecordControl), 0, 0);
    // Spans columns 1 to 3, beside its label in column 0; the pairs below use all four columns.
    pGrid->addLayout(pControl, 0, 1, 1, 3);
    // The label goes in the column given and the field in the next, so pairs start at column 0 or
    // 2.
    const auto addPair = [&](int nRow, int nColumn, const char* pszLabel, QWidget* pField) {
        pGrid->addWidget(LabelFor(this, pszLabel, pField), nRow, nColumn);
        pGrid->addWidget(pField, nRow, nColumn + 1);
    };
    addPair(1, 0, "Ta&ke mode:", m_pTakeMode);
    addPair(1, 2, "Co&unt-in:", m_pCountIn);
    addPair(2, 0, "&Metronome:", m_pMetronome);
    addPair(2, 2, "Ch&annel:", m_pMetronomeChannel);
    addPair(3, 0, "Cl&ick note:", m_pClickNote);
    addPair(3, 2, "Accen&t note:", m_pAccentNote);
    return pBox;
}

// Fills the fields anew on each run, before exec shows the dialog and blocks until done has given
// the result.
int CMidiSettingsDlg::DoModal() {
    OnInitDialog();
    return exec();
}

// Puts the sequencer's present settings in the fields, notes the devices in use for reject, and
// registers as learner last, once the fields that a played note changes have been filled.
void CMidiSettingsDlg::OnInitDialog() {
    CSequencer& seq = m_mainWnd.Sequencer();
    m_pOutChannel->setValue(seq.OutChannel());
    m_pInChannel->setValue(seq.InChannel());
    m_nStartNote = seq.StartNote();
    ShowStartNote();
    {
        // Unblocked, toggled would run OnLayerNotesTicked and press Learn, and the first note
        // played would set the layer note instead of the first control note.
        const QSignalBlocker block(m_pLayerNotes);
        m_pLayerNotes->setChecked(seq.LayerNote() != InputRules::kNoLayerNote);
    }
    // Off, the note after the stop note is offered, where it meets no control note.
    m_nLayerNote = m_pLayerNotes->isChecked()
                       ? seq.LayerNote()
                       : std::min(seq.StartNote() + seq.Bank().Count() + 1, kLastNote);
    // Needs m_nLayerNote set first. With layer notes off, a start note of 60 and a bank of 10
    // offer 60 + 10 + 1 = 71; a start note of 120 gives 131, held to 127. The number stays hidden
    // behind "Off" until the box is ticked.
    ShowLayerNote();
    m_pEcho->setChecked(seq.Echo());
    m_pSendClock->setChecked(seq.SendClock());
    m_pFollowClock->setChecked(seq.FollowClock());
    m_pJackTransport->setCurrentIndex(static_cast<int>(seq.JackTransport()));
    m_pTransportStatus->setText(seq.TransportLeadState() == TransportLead::Waiting
                                    ? QString::fromLatin1(kLeadWaits)
                                    : QString());
    // No empty line in the box: the dialog stays within a small screen's height.
    m_pTransportStatus->setVisible(!m_pTransportStatus->text().isEmpty());
    const RecordSettings& recording = seq.Recording();
    m_nRecordNote = recording.nControlNote;
    m_nRecordCC = recording.nControlCC;
    ShowRecordControl();
    // A Learn left down when an earlier run ended must not catch this run's first note.
    m_pLearnRecordControl->setChecked(false);
    m_pTakeMode->setCurrentIndex(static_cast<int>(recording.mode));
    m_pCountIn->setCurrentIndex(recording.nCountInBars);
    m_pMetronome->setCurrentIndex(static_cast<int>(recording.metronome));
    m_pMetronomeChannel->setValue(recording.nMetronomeChannel);
    m_pClickNote->setValue(recording.nClickNote);
    m_pAccentNote->setValue(recording.nAccentNote);
    m_pLink->setChecked(seq.UsesLink());
    // Without Link the box cannot be changed, so accept writes back the value it was filled with.
    m_pLink->setEnabled(CSequencer::LinkAvailable());
    // Once at the opening, so that the line does not wait 500 ms for the timer's first tick.
    ShowLinkPeers();
    m_linkPeersTimer.start(kLinkPeersMs);
    ShowDevices();
    // Index and name are both kept: the name finds a device whose index has shifted, the index
    // serves when the name is gone.
    m_nOrigOutDevice = seq.OutDevice();
    m_nOrigInDevice = seq.InDevice();
    m_strOrigOutDevice = seq.OutDeviceName();
    m_strOrigInDevice = seq.InDeviceName();
    seq.SetStartNoteLearner(this);
    m_bLearning = true;
}

void CMidiSettingsDlg::ShowStartNote() {
    m_pStartNote->setText(QString::number(m_nStartNote));
}

// A note wins over a controller. Code that learns one clears the other, so at most one is set
// after a Learn.
void CMidiSettingsDlg::ShowRecordControl() {
    if (m_nRecordNote != RecordSettings::kNoControl)
        m_pRecordControl->setText(QStringLiteral("Note %1").arg(m_nRecordNote));
    else if (m_nRecordCC != RecordSettings::kNoControl)
        m_pRecordControl->setText(QStringLiteral("Controller %1").arg(m_nRecordCC));
    else
        m_pRecordControl->setText(QStringLiteral("None"));
}

// Unticking shows "Off" but leaves m_nLayerNote as it was, so ticking again brings the number
// back. Learn is lifted as well as disabled, since OnStartNoteLearned looks only at whether it is
// down.
void CMidiSettingsDlg::ShowLayerNote() {
    const bool bOn = m_pLayerNotes->isChecked();
    m_pLayerNote->setText(bOn ? QString::number(m_nLayerNote) : QString::fromLatin1(kLayerNoteOff));
    m_pLearnLayer->setEnabled(bOn);
    if (!bOn)
        m_pLearnLayer->setChecked(false);
}

// Shows the number and enables Learn before pressing it. The press goes through toggled and so
// lifts the record control's Learn.
void CMidiSettingsDlg::OnLayerNotesTicked() {
    ShowLayerNote();
    if (m_pLayerNotes->isChecked())
        m_pLearnLayer->setChecked(true);
}

// A filled drop-down list always has an item chosen; were none chosen, the transport is off.
TransportMode CMidiSettingsDlg::ChosenTransport() const {
    // Of the three items, 1 and 2 reach the cast; 0, -1 and an index past the end give Off.
    const int nItem = m_pJackTransport->currentIndex();
    return nItem > 0 && nItem < static_cast<int>(std::size(kTransportItems))
               ? static_cast<TransportMode>(nItem)
               : TransportMode::Off;
}

int CMidiSettingsDlg::ChosenItem(QComboBox& combo) {
    const int nItem = combo.currentIndex();
    if (nItem >= 0)
        return nItem;
    // Choosing the first item would otherwise emit currentIndexChanged and re-enter the handler
    // that is asking.
    const QSignalBlocker block(combo);
    combo.setCurrentIndex(0);
    return 0;
}

// The list was filled when the dialog opened; devices that came or went since are found by the
// text of the item chosen, and a device that went is refused like one another program holds.
// Afterwards the list shows the devices there are now, with the one the main window holds.
void CMidiSettingsDlg::OnSelChangeOutput() {
    // The device is worked out from the item before anything refills the list, since the item's
    // text is what finds it.
    const int nDevice = MidiOutDeviceOfItem(*m_pOutput, ChosenItem(*m_pOutput));
    const bool bOpened = m_mainWnd.SelectMidiOut(nDevice);
    // Held to the end of the function: refilling the list and choosing an item below would each
    // call this handler again.
    const QSignalBlocker block(m_pOutput);
    if (!IsMidiOutListCurrent(*m_pOutput)) {
        FillMidiOutList(*m_pOutput);
        m_pOutput->setCurrentIndex(m_mainWnd.Sequencer().OutDevice());
    } else if (!bOpened) {
        // The list is still right but the device was refused, so the choice moves to the item
        // after the devices: with three devices, at 0 to 2, that is item 3.
        m_pOutput->setCurrentIndex(OutputDeviceCount());
    }
}

// The input's twin of OnSelChangeOutput, with the same order of steps; a change to one most likely
// belongs in the other.
void CMidiSettingsDlg::OnSelChangeInput() {
    const int nDevice = MidiInDeviceOfItem(*m_pInput, ChosenItem(*m_pInput));
    const bool bOpened = m_mainWnd.SelectMidiIn(nDevice);
    const QSignalBlocker block(m_pInput);
    if (!IsMidiInListCurrent(*m_pInput)) {
        FillMidiInList(*m_pInput);
        m_pInput->setCurrentIndex(m_mainWnd.Sequencer().InDevice());
    } else if (!bOpened) {
        m_pInput->setCurrentIndex(InputDeviceCount());
    }
}

// Shows without opening: both lists are blocked while they are filled, so SelectMidiOut and
// SelectMidiIn are not called.
void CMidiSettingsDlg::ShowDevices() {
    const CSequencer& seq = m_mainWnd.Sequencer();
    {
        const QSignalBlocker block(m_pOutput);
        FillMidiOutList(*m_pOutput);
        m_pOutput->setCurrentIndex(seq.OutDevice());
    }
    const QSignalBlocker block(m_pInput);
    FillMidiInList(*m_pInput);
    m_pInput->setCurrentIndex(seq.InDevice());
}

// Writes no device, as those were opened when chosen in the lists. The base class's accept calls
// done, which ends the learning.
void CMidiSettingsDlg::accept() {
    CSequencer& seq = m_mainWnd.Sequencer();
    seq.SetOutChannel(m_pOutChannel->value());
    seq.SetInChannel(m_pInChannel->value());
    seq.SetStartNote(m_nStartNote);
    // Unticked, the value for no layer note is written and the number in m_nLayerNote is dropped.
    seq.SetLayerNote(m_pLayerNotes->isChecked() ? m_nLayerNote : InputRules::kNoLayerNote);
    seq.SetEcho(m_pEcho->isChecked());
    seq.SetSendClock(m_pSendClock->isChecked());
    seq.SetFollowClock(m_pFollowClock->isChecked());
    seq.SetJackTransport(ChosenTransport());
    // Built from defaults and handed over whole, not edited from the sequencer's own. A member
    // added to RecordSettings must be filled here too, or each OK would reset it to its default.
    RecordSettings recording;
    recording.mode = static_cast<TakeMode>(ItemValue(*m_pTakeMode));
    recording.nCountInBars = ItemValue(*m_pCountIn);
    recording.metronome = static_cast<MetronomeMode>(ItemValue(*m_pMetronome));
    recording.nMetronomeChannel = m_pMetronomeChannel->value();
    recording.nClickNote = m_pClickNote->value();
    recording.nAccentNote = m_pAccentNote->value();
    recording.nControlNote = m_nRecordNote;
    recording.nControlCC = m_nRecordCC;
    seq.SetRecording(recording);
    seq.SetLink(m_pLink->isChecked());
    QDialog::accept();
}

// Only the devices need undoing; the other edits live in the widgets and members and never reached
// the sequencer.
void CMidiSettingsDlg::reject() {
    // The devices in use when the dialog opened, wherever the lists have moved them since (a
    // program that quit or started shifts the indexes); by their old index when gone.
    m_mainWnd.SelectMidiOut(FindOutputDevice(m_strOrigOutDevice, m_nOrigOutDevice));
    m_mainWnd.SelectMidiIn(FindInputDevice(m_strOrigInDevice, m_nOrigInDevice));
    QDialog::reject();
}

// Goes by whether the sequencer uses Link now, not by the tick in the box, so ticking it changes
// nothing here before OK.
void CMidiSettingsDlg::ShowLinkPeers() {
    const CSequencer& seq = m_mainWnd.Sequencer();
    if (!CSequencer::LinkAvailable()) {
        m_pLinkPeers->setText(QString::fromLatin1(kNoLink));
        return;
    }
    m_pLinkPeers->setText(seq.UsesLink() ? QString::fromStdString(LinkPeersText(seq.LinkPeers()))
                                         : QString());
}

// Reached from accept and reject alike. Clearing the flag keeps the destructor from removing the
// learner a second time, when another might have taken the place.
void CMidiSettingsDlg::done(int nResult) {
    m_linkPeersTimer.stop();
    if (m_bLearning)
        m_mainWnd.Sequencer().SetStartNoteLearner(nullptr);
    m_bLearning = false;
    QDialog::done(nResult);
}

// Read from the field, not the sequencer, so a channel just changed counts for learning before OK.
int CMidiSettingsDlg::LearningChannel() const {
    return m_pInChannel->value();
}

// After Learn, the note becomes the record control instead, once.
void CMidiSettingsDlg::OnStartNoteLearned(int nNote) {
    // The order of the tests matters. With Learn down, note 40 becomes the record control and the
    // button lifts; its release then arrives as 40 again and must be dropped by the comparison
    // below, or it would become the first control note. That comparison also means the record
    // control's note cannot be taught as a layer or first control note.
    if (m_pLearnRecordControl->isChecked()) {
        m_nRecordNote = nNote;
        m_nRecordCC = RecordSettings::kNoControl;
        m_pLearnRecordControl->setChecked(false);
        ShowRecordControl();
        return;
    }
    // The record control's own release (a note-on of velocity 0) teaches nothing.
    if (nNote == m_nRecordNote)
        return;
    if (m_pLearnLayer->isChecked()) {
        m_nLayerNote = nNote;
        m_pLearnLayer->setChecked(false);
        ShowLayerNote();
        return;
    }
    // With no Learn down, each further note replaces the one before, and the last one stands when
    // OK is pressed.
    m_nStartNote = nNote;
    ShowStartNote();
}

// Controllers teach nothing but the record control. A knob sends a run of messages as it turns:
// the first is taken and lifts Learn, and the rest return at the test.
void CMidiSettingsDlg::OnControllerLearned(int nController) {
    if (!m_pLearnRecordControl->isChecked())
        return;
    m_nRecordCC = nController;
    m_nRecordNote = RecordSettings::kNoControl;
    m_pLearnRecordControl->setChecked(false);
    ShowRecordControl();
}
