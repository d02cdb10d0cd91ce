/*
 * Builds the form in the constructor: the two spin boxes first, since their labels need them as
 * buddies, then the buttons, the layout and the tab order. Channel and Program read the boxes
 * directly, so they can be called after the dialog has closed, as long as the object lives.
 */
#include "ui/LoopChannelDlg.h"

#include "ui/DialogFields.h"

#include "core/Loop.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr const char* kOkId = "1";
constexpr const char* kCancelId = "2";
constexpr const char* kNote =
    "Each loop plays on the song's channel with the song's program unless it has its own. A loop's "
    "own program is sent on its channel when the loop starts.";

// A field whose lowest value is the song's, shown as such.
QSpinBox* Field(QWidget* pParent, int nId, const char* pszName, int nSongs, int nMax,
                int nSongValue) {
    auto* pSpin = new QSpinBox(pParent);
    pSpin->setObjectName(ControlId(nId));
    pSpin->setAccessibleName(QString::fromLatin1(pszName));
    // Qt shows the special text in place of the number only at the minimum, so nSongs must lie
    // below every value a loop can have of its own. With nSongValue 3 that lowest step reads "The
    // song's (3)".
    pSpin->setRange(nSongs, nMax);
    pSpin->setSpecialValueText(QStringLiteral("The song's (%1)").arg(nSongValue));
    return pSpin;
}

} // namespace

CLoopChannelDlg::CLoopChannelDlg(QWidget* pParent, int nLoop, int nChannel, int nProgram,
                                 int nSongChannel, int nSongProgram)
    : QDialog(pParent) {
    setObjectName(ControlId(IDD));
    setWindowTitle(QString::fromLatin1(kCaption));
    m_pChannel =
        Field(this, IDC_CHANNEL, "Channel", CLoop::kSongChannel, kMidiChannels, nSongChannel);
    m_pProgram =
        Field(this, IDC_PROGRAM, "Program", CLoop::kSongProgram, kMaxProgram, nSongProgram);
    // Set after the range, because a spin box clamps to the range it has: under the default of 0
    // to 99, program 127 would become 99.
    m_pChannel->setValue(nChannel);
    m_pProgram->setValue(nProgram);

    auto* pFields = new QFormLayout;
    // Loops count from 0 in the code and from 1 on screen: nLoop 0 reads "Loop 1".
    pFields->addRow(new QLabel(QStringLiteral("Loop %1").arg(nLoop + 1), this));
    pFields->addRow(LabelFor(this, "&Channel:", m_pChannel), m_pChannel);
    pFields->addRow(LabelFor(this, "&Program:", m_pProgram), m_pProgram);
    auto* pNote = new QLabel(QString::fromLatin1(kNote), this);
    pNote->setWordWrap(true);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* pOk = pButtons->button(QDialogButtonBox::Ok);
    pOk->setObjectName(QString::fromLatin1(kOkId));
    pButtons->button(QDialogButtonBox::Cancel)->setObjectName(QString::fromLatin1(kCancelId));
    pOk->setDefault(true);
    QObject::connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QObject::connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pFields);
    pLayout->addWidget(pNote);
    pLayout->addWidget(pButtons);
    // Holds the dialog at the size its contents ask for, so the user cannot resize it.
    pLayout->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(m_pChannel, m_pProgram);
    setTabOrder(m_pProgram, pOk);
    m_pChannel->setFocus();
}

int CLoopChannelDlg::Channel() const {
    return m_pChannel->value();
}

int CLoopChannelDlg::Program() const {
    return m_pProgram->value();
}
