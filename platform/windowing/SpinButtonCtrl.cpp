/*
 * Turns the up-down messages into calls on the attached CUpDownControl and packs the answers into
 * message results. SendMessage goes straight to OnWindowMessage, with no queue between. The
 * QPointer turns null when the control is deleted, so each call tests it first.
 */
#include "platform/windowing/SpinButtonCtrl.h"

#include "platform/windowing/UpDownControl.h"

#include <QLineEdit>

namespace {

constexpr unsigned kWordBits = 16;
constexpr LPARAM kWordMask = 0xFFFF;
// The high word of UDM_GETPOS's result when the buddy holds no valid number.
constexpr LRESULT kPosError = LRESULT{1} << kWordBits;

// The word is a signed number: 0xFFFF reads as -1, not 65535.
int SignedLowWord(LPARAM lParam) {
    return static_cast<std::int16_t>(lParam & kWordMask);
}
int SignedHighWord(LPARAM lParam) {
    return static_cast<std::int16_t>((lParam >> kWordBits) & kWordMask);
}

} // namespace

void CSpinButtonCtrl::SetRange(int nLower, int nUpper) {
    if (m_pControl)
        m_pControl->SetRange(nLower, nUpper);
}

int CSpinButtonCtrl::SetPos(int nPos) {
    if (!m_pControl)
        return 0;
    const int nPrevious = m_pControl->Pos();
    m_pControl->SetPos(nPos);
    return nPrevious;
}

int CSpinButtonCtrl::GetPos() const {
    return m_pControl ? m_pControl->Pos() : 0;
}

LRESULT CSpinButtonCtrl::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return OnWindowMessage(message, wParam, lParam);
}

LRESULT CSpinButtonCtrl::OnWindowMessage(UINT message, WPARAM /*wParam*/, LPARAM lParam) {
    if (!m_pControl)
        return 0;
    switch (message) {
    case UDM_SETRANGE:
        SetRange(SignedHighWord(lParam), SignedLowWord(lParam));
        return 0;
    case UDM_SETPOS:
        return SetPos(SignedLowWord(lParam)) & kWordMask;
    case UDM_GETPOS: {
        const int nPos = m_pControl->Pos();
        QLineEdit* pBuddy = m_pControl->Buddy();
        // Pos() falls back on the stored position when the text does not count. With a range of 0
        // to 10, "50" typed and 7 stored, the texts differ and the result is 0x10007.
        const bool bValid = !pBuddy || pBuddy->text().trimmed() == QString::number(nPos);
        return (nPos & kWordMask) | (bValid ? 0 : kPosError);
    }
    default:
        return 0;
    }
}
