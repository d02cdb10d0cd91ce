/*
 * Builds the widgets of a dialog from its template and turns what the user does with them into
 * WM_COMMAND messages for the owning CDialog. The constructor makes the controls in template order
 * through MakeControl, keeping them by id for Item and in sequence for FirstTabStop. Clicks, list
 * choices, accept and reject all go through Notify, so it is the owner that decides what happens
 * next. The widgets are Qt children of the window, which deletes them; the map and the list merely
 * point to them.
 */
#include "platform/windowing/DialogWindow.h"

#include "platform/windowing/Dialog.h"
#include "platform/windowing/UpDownControl.h"
#include "platform/windowing/Wnd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace {

using EKind = CDialogTemplate::EKind;

// An etched line is a dark and a light line: two pixels, however thin its template makes it.
constexpr int kEtchedLinePixels = 2;

bool Has(const CDialogTemplate::Control& control, unsigned nFlag) {
    return (control.nFlags & nFlag) != 0;
}

// The kinds for which notabstop has a meaning. MakeControl leaves the focus policy of the others
// alone.
bool TakesFocus(EKind kind) {
    switch (kind) {
    case EKind::PushButton:
    case EKind::DefPushButton:
    case EKind::AutoCheckBox:
    case EKind::EditText:
    case EKind::ComboBox:
        return true;
    default:
        return false;
    }
}

Qt::Alignment StaticAlignment(EKind kind) {
    switch (kind) {
    case EKind::RText:
        return Qt::AlignRight | Qt::AlignTop;
    case EKind::CText:
        return Qt::AlignHCenter | Qt::AlignTop;
    default:
        return Qt::AlignLeft | Qt::AlignTop;
    }
}

// CustomizeWindowHint turns off Qt's default title bar hints, so the title and the close box
// appear only when the style asks for them.
Qt::WindowFlags WindowFlagsFor(unsigned nStyle) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    if (nStyle & CDialogTemplate::kCaption)
        flags |= Qt::WindowTitleHint;
    if (nStyle & CDialogTemplate::kSysMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return flags;
}

} // namespace

CDialogWindow::CDialogWindow(const CDialogTemplate& tmpl, CDialog& owner, QWidget* pParent)
    : QDialog(pParent), m_owner(owner),
      m_units(CDialogUnits::TemplateFont(tmpl.m_strFace, tmpl.m_nPointSize)) {
    setWindowFlags(WindowFlagsFor(tmpl.m_nStyle));
    // The same font that m_units measured, so that text and layout agree. It is set before the
    // controls are made because they inherit it, and MakeComboBox takes its height from it.
    setFont(CDialogUnits::TemplateFont(tmpl.m_strFace, tmpl.m_nPointSize));
    setWindowTitle(QString::fromStdString(tmpl.m_strCaption));
    setFixedSize(m_units.X(tmpl.m_cx), m_units.Y(tmpl.m_cy));

    QWidget* pPrevious = nullptr;
    for (const CDialogTemplate::Control& control : tmpl.m_controls) {
        QWidget* pWidget = MakeControl(control, pPrevious);
        // A control without an id cannot be found through Item, but it still counts in the
        // template order and as the previous control of an updown.
        if (control.nID != CDialogTemplate::kNoId)
            m_items[control.nID] = pWidget;
        m_order.push_back(pWidget);
        pPrevious = pWidget;
    }
    // Group boxes frame the controls around them; kept beneath, they never take their clicks.
    for (QGroupBox* pGroup : findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        pGroup->lower();
}

QWidget* CDialogWindow::Item(int nID) const {
    const auto it = m_items.find(nID);
    return it == m_items.end() ? nullptr : it->second;
}

// A notabstop control has ClickFocus, which lacks the TabFocus bit, so it is passed over here, as
// are disabled controls.
QWidget* CDialogWindow::FirstTabStop() const {
    const auto it = std::find_if(m_order.begin(), m_order.end(), [](QWidget* pWidget) {
        return (pWidget->focusPolicy() & Qt::TabFocus) && pWidget->isEnabled();
    });
    return it == m_order.end() ? nullptr : *it;
}

// Does not call QDialog::accept, which would close the window before the owner has checked the
// values.
void CDialogWindow::accept() {
    Notify(IDOK, BN_CLICKED);
}

// Qt calls this for Esc and for the close box. QDialog ignores the close when the window is still
// visible afterwards, so an owner that does not end the dialog keeps it open.
void CDialogWindow::reject() {
    Notify(IDCANCEL, BN_CLICKED);
}

// The id goes in the low word and the code in the high one: a new choice in list 1021 gives 1021 +
// 65536 = 66557.
void CDialogWindow::Notify(int nID, UINT nCode) {
    m_owner.SendMessage(WM_COMMAND, MAKEWPARAM(nID, static_cast<int>(nCode)), 0);
}

QWidget* CDialogWindow::MakeControl(const CDialogTemplate::Control& control, QWidget* pPrevious) {
    const QRect rect = m_units.Rect(control.x, control.y, control.cx, control.cy);
    QWidget* pWidget = nullptr;
    switch (control.kind) {
    case EKind::PushButton:
    case EKind::DefPushButton:
    case EKind::AutoCheckBox:
        pWidget = MakeButton(control);
        break;
    case EKind::LText:
    case EKind::RText:
    case EKind::CText:
        pWidget = MakeStatic(control);
        break;
    case EKind::GroupBox:
        pWidget = new QGroupBox(QString::fromStdString(control.strText), this);
        pWidget->setFocusPolicy(Qt::NoFocus);
        break;
    case EKind::EtchedHorz: {
        auto* pLine = new QFrame(this);
        pLine->setFrameStyle(QFrame::HLine | QFrame::Sunken);
        pWidget = pLine;
        break;
    }
    case EKind::EditText:
        pWidget = MakeEdit(control);
        break;
    case EKind::ComboBox:
        // Returns early because MakeComboBox sets its own geometry and focus policy; the common
        // code below would stretch the closed box to the height of the open list.
        return MakeComboBox(control, rect);
    case EKind::UpDown:
        pWidget = MakeUpDown(control, pPrevious);
        break;
    }
    // The control can still be focused with the mouse, but Tab skips it.
    if (TakesFocus(control.kind) && Has(control, CDialogTemplate::kNoTabStop))
        pWidget->setFocusPolicy(Qt::ClickFocus);
    pWidget->setGeometry(control.kind == EKind::EtchedHorz
                             ? QRect(rect.topLeft(), QSize(rect.width(), kEtchedLinePixels))
                             : rect);
    return pWidget;
}

QWidget* CDialogWindow::MakeButton(const CDialogTemplate::Control& control) {
    const QString text = QString::fromStdString(control.strText);
    const int nID = control.nID;
    if (control.kind == EKind::AutoCheckBox) {
        auto* pBox = new QCheckBox(text, this);
        // Qt sends clicked after the box has changed, so the owner finds the new state. Setting
        // the box from code sends nothing.
        connect(pBox, &QCheckBox::clicked, this, [this, nID] { Notify(nID, BN_CLICKED); });
        return pBox;
    }
    auto* pButton = new QPushButton(text, this);
    pButton->setDefault(control.kind == EKind::DefPushButton);
    connect(pButton, &QPushButton::clicked, this, [this, nID] { Notify(nID, BN_CLICKED); });
    return pButton;
}

QWidget* CDialogWindow::MakeStatic(const CDialogTemplate::Control& control) {
    auto* pLabel = new QLabel(QString::fromStdString(control.strText), this);
    // Without this Qt guesses the format, and a text that looks like HTML would lose its tags.
    pLabel->setTextFormat(Qt::PlainText);
    pLabel->setWordWrap(true);
    pLabel->setAlignment(StaticAlignment(control.kind));
    return pLabel;
}

QWidget* CDialogWindow::MakeEdit(const CDialogTemplate::Control& control) {
    auto* pEdit = new QLineEdit(this);
    pEdit->setReadOnly(Has(control, CDialogTemplate::kReadOnly));
    pEdit->setFrame(!Has(control, CDialogTemplate::kNoBorder));
    if (Has(control, CDialogTemplate::kCenter))
        pEdit->setAlignment(Qt::AlignCenter);
    // The pattern also matches an empty text, so the user can clear the field. It sets no limit on
    // the number of digits.
    if (Has(control, CDialogTemplate::kNumber))
        pEdit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), pEdit));
    return pEdit;
}

QWidget* CDialogWindow::MakeComboBox(const CDialogTemplate::Control& control, const QRect& rect) {
    // The template's height is that of the open list; the closed box is as high as its font
    // needs.
    auto* pCombo = new QComboBox(this);
    pCombo->setEditable(false);
    // With a template height of 100 pixels, a hint of 24 and rows of 15, the box is 24 high and
    // the list shows (100 - 24) / 15 = 5 rows. A template lower than the hint limits the box to
    // its own height and leaves one row.
    const int nClosed = std::min(pCombo->sizeHint().height(), rect.height());
    pCombo->setGeometry(QRect(rect.topLeft(), QSize(rect.width(), nClosed)));
    const int nRow = std::max(1, pCombo->fontMetrics().height());
    pCombo->setMaxVisibleItems(std::max(1, (rect.height() - nClosed) / nRow));
    if (Has(control, CDialogTemplate::kNoTabStop))
        pCombo->setFocusPolicy(Qt::ClickFocus);
    const int nID = control.nID;
    // activated comes from the user's choice alone, even when the same entry is picked again;
    // changing the selection from code sends no message.
    connect(pCombo, &QComboBox::activated, this, [this, nID] { Notify(nID, CBN_SELCHANGE); });
    return pCombo;
}

QWidget* CDialogWindow::MakeUpDown(const CDialogTemplate::Control& control, QWidget* pPrevious) {
    auto* pUpDown = new CUpDownControl(this, Has(control, CDialogTemplate::kArrowKeys),
                                       Has(control, CDialogTemplate::kSetBuddyInt));
    // The buddy is the control just before this one in the template, so their order matters. The
    // cast gives null when that is not a line edit or when there is none.
    if (Has(control, CDialogTemplate::kAutoBuddy))
        pUpDown->SetBuddy(dynamic_cast<QLineEdit*>(pPrevious));
    return pUpDown;
}
