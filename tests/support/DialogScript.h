// Drives modal dialogs without anyone at the screen. While a script lives, each dialog that
// DoModal puts on screen is handed, once its modal loop runs, to the script's actions in the
// order they were given: an action can tick a box, type, press a button or a key, or take a
// picture. When the actions run out with the dialog still open, the dialog is ended with IDCANCEL
// and recorded as unanswered, so a test never hangs on a dialog it did not expect. Scripts nest;
// the innermost one acts.
//
// User-interface thread only.
#pragma once

#include "platform/system/WinTypes.h"
#include "platform/windowing/ModalDialogObserver.h"

#include <QImage>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class CDialog;

class CDialogScript final : public IModalDialogObserver {
public:
    using Action = std::function<void(CDialog&)>;

    struct Shown {
        UINT nIDTemplate;
        std::string strCaption;
        // False when the actions ran out before the dialog ended.
        bool bAnswered;
    };

    CDialogScript();
    ~CDialogScript();
    CDialogScript(const CDialogScript&) = delete;
    CDialogScript& operator=(const CDialogScript&) = delete;

    // Queues an action for whichever dialog is on screen when its turn comes.
    void Then(Action action);
    // Every dialog that reached the screen while this script was active, in order.
    const std::vector<Shown>& ShownDialogs() const { return m_shown; }

    void OnModalLoopStart(CDialog& dlg) override;

    // Presses and releases the left mouse button over control nID (on a check box, over its box).
    static void Click(CDialog& dlg, int nID);
    // Presses and releases a key (a Qt::Key) in the control that has the focus.
    static void PressKey(CDialog& dlg, int nKey);
    // The dialog's window as drawn now.
    static QImage Grab(CDialog& dlg);

private:
    void Run(CDialog& dlg, std::size_t nShown);

    std::deque<Action> m_actions;
    std::vector<Shown> m_shown;
    IModalDialogObserver* m_pPrevious;
};
