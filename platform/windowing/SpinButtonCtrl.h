// Drives a dialog's up-down control (CUpDownControl) by the up-down messages, the way the
// dialogs' code talks to it. A dialog lays the control out; DDX_Control attaches this object.
//
// User-interface thread only.
#pragma once

#include "platform/system/MessageTarget.h"
// Complete, for the inline QPointer uses below.
#include "platform/windowing/UpDownControl.h"

#include <QPointer>

// lParam: low word the upper end, high word the lower end (each a signed 16-bit number).
constexpr UINT UDM_SETRANGE = 0x0465;
// lParam: low word the new position. Returns the previous position.
constexpr UINT UDM_SETPOS = 0x0467;
// Returns the position in the low word; the high word is non-zero when the buddy holds no valid
// number.
constexpr UINT UDM_GETPOS = 0x0468;

class CSpinButtonCtrl : public IMessageTarget {
public:
    CSpinButtonCtrl() = default;
    CSpinButtonCtrl(const CSpinButtonCtrl&) = delete;
    CSpinButtonCtrl& operator=(const CSpinButtonCtrl&) = delete;

    void Attach(CUpDownControl* pControl) { m_pControl = pControl; }
    // The control, or null before Attach or once its dialog has gone.
    CUpDownControl* Control() const { return m_pControl; }

    void SetRange(int nLower, int nUpper);
    int SetPos(int nPos);
    int GetPos() const;

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // The up-down messages above; others, or any without a control, give 0.
    LRESULT OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    QPointer<CUpDownControl> m_pControl;
};
