// Drives modal dialogs without anyone at the screen. While a script lives, each dialog that
// shows (a QDialog of the program: the settings, the welcome, a message box or a file dialog of
// the toolkit's) is handed, once it is on screen, to the script's actions in the order they were
// given: an action can tick a box, type, press a button or a key, or look. When the actions run
// out with the dialog still open, the dialog is rejected and recorded as unanswered, so a test
// never hangs on a dialog it did not expect. Scripts nest; the innermost one acts.
//
// User-interface thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class QDialog;
class QWidget;

class CDialogScript final : public QObject {
public:
    using Action = std::function<void(QDialog&)>;

    struct Shown {
        std::string strObjectName;
        std::string strCaption;
        // Where it showed, its frame in the screen's coordinates, and its parent's.
        QRect rcFrame;
        QRect rcParentFrame;
        // False when the actions ran out before the dialog ended.
        bool bAnswered;
    };

    CDialogScript();
    ~CDialogScript() override;
    CDialogScript(const CDialogScript&) = delete;
    CDialogScript& operator=(const CDialogScript&) = delete;

    // Queues an action for whichever dialog is on screen when its turn comes.
    void Then(Action action);
    // Every dialog that reached the screen while this script was active, in order.
    const std::vector<Shown>& ShownDialogs() const { return m_shown; }

    // Presses and releases the left mouse button over the dialog's child of that object name (a
    // control's id), or over the widget itself.
    static void Click(QDialog& dlg, const char* pszObjectName);
    static void Click(QWidget& widget);
    // Presses and releases a key in the widget that has the focus, with modifiers.
    static void PressKey(QDialog& dlg, int nKey, Qt::KeyboardModifiers modifiers = {});
    // The dialog's child of that object name.
    template <class T> static T* Child(QDialog& dlg, int nId);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void Run(QPointer<QDialog> pDlg, std::size_t nShown);

    std::deque<Action> m_actions;
    std::vector<Shown> m_shown;
};

#include <QDialog>

template <class T> T* CDialogScript::Child(QDialog& dlg, int nId) {
    return dlg.findChild<T*>(QString::number(nId));
}
