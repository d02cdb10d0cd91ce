/*
 * Shows a message from the string table with a box to tick against seeing it again. The
 * constructor reads the stored choice, DoModal passes over the dialog if it was switched off, and
 * accept stores a new choice. The setting is named by the text's number, so each text is silenced
 * on its own.
 */
#include "ui/OneShotDlg.h"

#include "ui/Settings.h"
#include "ui/StringTable.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Shared by all these dialogs: exec runs its own event loop, from which another could be asked for
// while one is open.
bool g_bOneShotShowing = false;

namespace {
// The value a ticked box writes.
constexpr int kSwitchedOff = 1;
// The text's width, for lines that read comfortably (pixels).
constexpr int kTextWidth = 380;
constexpr const char* kOkId = "1";
} // namespace

COneShotDlg::COneShotDlg(int nTextId, QWidget* pParent)
    : QDialog(pParent), m_strText(CStringTable::Text(static_cast<unsigned>(nTextId))),
      m_nTextId(nTextId) {
    const std::string strName = ValueName();
    // Any value but 0 keeps the dialog away.
    m_bDontShow = CSettings().Read(IntSetting{kSection, strName.c_str(), 0}) != 0;

    setObjectName(QString::number(IDD));
    setWindowTitle(QString::fromLatin1(kCaption));
    m_pText = new QLabel(QString::fromStdString(m_strText), this);
    m_pText->setObjectName(QString::number(IDC_TEXT));
    m_pText->setWordWrap(true);
    m_pText->setFixedWidth(kTextWidth);
    auto* pLine = new QFrame(this);
    pLine->setFrameShape(QFrame::HLine);
    pLine->setFrameShadow(QFrame::Sunken);
    m_pDontShow = new QCheckBox(QStringLiteral("&Don't show this again"), this);
    m_pDontShow->setObjectName(QString::number(IDC_DONT_SHOW));
    auto* pOk = new QPushButton(QStringLiteral("OK"), this);
    pOk->setObjectName(QString::fromLatin1(kOkId));
    pOk->setDefault(true);
    QObject::connect(pOk, &QPushButton::clicked, this, &COneShotDlg::accept);

    auto* pButtons = new QHBoxLayout;
    pButtons->addWidget(m_pDontShow);
    pButtons->addStretch();
    pButtons->addWidget(pOk);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pText);
    pLayout->addWidget(pLine);
    pLayout->addLayout(pButtons);
    // The dialog keeps to the size its layout asks for, so it grows with the wrapped text and
    // cannot be resized by hand.
    pLayout->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(pOk, m_pDontShow);
    pOk->setFocus();
}

int COneShotDlg::DoModal() {
    // A dialog passed over is dropped, not queued, and the caller gets the same answer as for OK.
    if (m_bDontShow || g_bOneShotShowing)
        return QDialog::Accepted;
    g_bOneShotShowing = true;
    // Cleared however the dialog ends, so a failure cannot keep every later one away.
    struct ClearShowing {
        ~ClearShowing() { g_bOneShotShowing = false; }
    } clear;
    return exec();
}

// Reached through OK. Escape goes to QDialog's reject instead, which stores nothing even if the
// box is ticked.
void COneShotDlg::accept() {
    m_bDontShow = m_pDontShow->isChecked();
    if (m_bDontShow) {
        const std::string strName = ValueName();
        // Written only when ticked; an unticked box leaves the setting untouched.
        CSettings().Write(IntSetting{kSection, strName.c_str(), 0}, kSwitchedOff);
    }
    QDialog::accept();
}

// Text 1234 gives "1234", so renumbering a text loses the choice stored for it.
std::string COneShotDlg::ValueName() const {
    return std::to_string(m_nTextId);
}
