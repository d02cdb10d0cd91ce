// Typed characters, from the main window or forwarded by the note window: the digits choose the
// velocity of new notes, the bottom letter row cues loops 0 to 6 for live switching, Ctrl+C
// and Ctrl+V copy and paste the current loop, Ctrl+Z undoes and Ctrl+Shift+Z or Ctrl+Y redo.
#include "ui/MainWnd.h"

#include "platform/windowing/KeyState.h"

#include <array>

namespace {

// z x c v b n m, left to right along the bottom letter row: loops 0 to 6. Lower case only.
constexpr std::array<char, 7> kLoopKeys{'z', 'x', 'c', 'v', 'b', 'n', 'm'};
constexpr UINT kCtrlC = 3;
constexpr UINT kCtrlV = 22;
constexpr UINT kCtrlY = 25;
constexpr UINT kCtrlZ = 26;
constexpr int kDigitButtons = 10; // '1' to '9' are buttons 0 to 8, '0' is button 9

int LoopKeyIndex(UINT nChar) {
    for (std::size_t i = 0; i < kLoopKeys.size(); ++i) {
        if (nChar == static_cast<UINT>(kLoopKeys[i]))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

void CMainWnd::OnChar(UINT nChar, UINT /*nRepCnt*/, UINT /*nFlags*/) {
    if (nChar >= '0' && nChar <= '9') {
        const int d = nChar == '0' ? kDigitButtons : static_cast<int>(nChar - '0');
        SelectVelocityButton(d - 1);
        return;
    }
    if (!IsControlHeld()) {
        if (const int i = LoopKeyIndex(nChar); i >= 0)
            m_sequencer.CueLoop(i);
        return;
    }
    if (nChar == kCtrlC)
        OnCopyLoop();
    else if (nChar == kCtrlV)
        OnPasteLoop();
    else if (nChar == kCtrlZ && !IsShiftHeld())
        OnUndo();
    else if (nChar == kCtrlZ || nChar == kCtrlY)
        OnRedo();
}
