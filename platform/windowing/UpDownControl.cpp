/*
 * Steps a number with two buttons or the arrow keys and shares it with a line edit, the buddy.
 * Both inputs go through Step, which reads Pos, adds and calls SetPos. A valid number in the buddy
 * counts before m_nPos, so a step starts from what the user has typed.
 */
#include "platform/windowing/UpDownControl.h"

#include "platform/windowing/ResourceText.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

CUpDownControl::CUpDownControl(QWidget* pParent, bool bArrowKeys, bool bSetBuddyInt)
    : QWidget(pParent), m_pUp(new QToolButton(this)), m_pDown(new QToolButton(this)),
      m_bArrowKeys(bArrowKeys), m_bSetBuddyInt(bSetBuddyInt) {
    for (QToolButton* pButton : {m_pUp, m_pDown}) {
        pButton->setAutoRepeat(true);
        pButton->setFocusPolicy(Qt::NoFocus);
    }
    m_pUp->setArrowType(Qt::UpArrow);
    m_pDown->setArrowType(Qt::DownArrow);
    QObject::connect(m_pUp, &QToolButton::clicked, this, [this] { Step(1); });
    QObject::connect(m_pDown, &QToolButton::clicked, this, [this] { Step(-1); });
}

void CUpDownControl::SetBuddy(QLineEdit* pBuddy) {
    if (m_pBuddy)
        m_pBuddy->removeEventFilter(this);
    m_pBuddy = pBuddy;
    if (m_pBuddy && m_bArrowKeys)
        m_pBuddy->installEventFilter(this);
}

void CUpDownControl::SetRange(int nLower, int nUpper) {
    m_nLower = nLower;
    m_nUpper = nUpper;
    // Fits the stored position only; the buddy's text stays as it is.
    m_nPos = Clamp(m_nPos);
}

int CUpDownControl::Clamp(int nPos) const {
    // std::clamp needs ordered bounds, and the lower end may be the larger number.
    return std::clamp(nPos, std::min(m_nLower, m_nUpper), std::max(m_nLower, m_nUpper));
}

int CUpDownControl::Pos() const {
    int nBuddy = 0;
    // A buddy holding "50" in a range of 0 to 10 does not count, and m_nPos is returned.
    if (Buddy() && CResourceText::ParseInt(Buddy()->text().trimmed().toStdString(), nBuddy) &&
        Clamp(nBuddy) == nBuddy)
        return nBuddy;
    return m_nPos;
}

void CUpDownControl::SetPos(int nPos) {
    m_nPos = Clamp(nPos);
    if (Buddy() && m_bSetBuddyInt)
        Buddy()->setText(QString::number(m_nPos));
}

void CUpDownControl::Step(int nSteps) {
    // With lower 100 and upper 0, up moves towards 0: 40 becomes 39.
    const int nDirection = m_nUpper >= m_nLower ? 1 : -1;
    SetPos(Pos() + nSteps * nDirection);
}

bool CUpDownControl::eventFilter(QObject* pWatched, QEvent* pEvent) {
    if (pWatched == m_pBuddy.data() && pEvent->type() == QEvent::KeyPress) {
        const int nKey = static_cast<QKeyEvent*>(pEvent)->key();
        if (nKey == Qt::Key_Up || nKey == Qt::Key_Down) {
            Step(nKey == Qt::Key_Up ? 1 : -1);
            // True keeps the key from the line edit.
            return true;
        }
    }
    return QWidget::eventFilter(pWatched, pEvent);
}

void CUpDownControl::resizeEvent(QResizeEvent* pEvent) {
    QWidget::resizeEvent(pEvent);
    const int nHalf = height() / 2;
    m_pUp->setGeometry(0, 0, width(), nHalf);
    // The lower button takes the odd pixel: a height of 21 gives 10 and 11.
    m_pDown->setGeometry(0, nHalf, width(), height() - nHalf);
}
