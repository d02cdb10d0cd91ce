// The up-down control of a dialog template: two arrow buttons that step a number within a range
// and, with a buddy edit, show it there. Up moves toward the upper end of the range, whichever
// end is the larger; at either end it stops.
//
// User-interface thread only.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QToolButton;

class CUpDownControl : public QWidget {
public:
    // bArrowKeys: the buddy's up and down arrow keys step too. bSetBuddyInt: each step writes the
    // number into the buddy.
    CUpDownControl(QWidget* pParent, bool bArrowKeys, bool bSetBuddyInt);

    void SetBuddy(QLineEdit* pBuddy);
    QLineEdit* Buddy() const { return qobject_cast<QLineEdit*>(m_pBuddy.data()); }

    // Keeps the position within the new range.
    void SetRange(int nLower, int nUpper);

    // The position: the buddy's number when it holds one within the range, else the last
    // position set or stepped to.
    int Pos() const;
    void SetPos(int nPos);
    // nSteps > 0 toward the upper end, < 0 toward the lower.
    void Step(int nSteps);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    int Clamp(int nPos) const;

    QToolButton* m_pUp;
    QToolButton* m_pDown;
    // Held as a widget: events reach the filter while the edit is being destroyed, when it is no
    // longer a QLineEdit and a typed pointer to it would be a wrong downcast.
    QPointer<QWidget> m_pBuddy;
    bool m_bArrowKeys;
    bool m_bSetBuddyInt;
    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nPos = 0;
};
