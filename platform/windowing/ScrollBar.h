// A scroll bar control: a child window holding a Qt scroll bar, with the framework's range,
// page and position, reporting the user's actions to its parent as WM_HSCROLL or WM_VSCROLL
// with a scroll code. As with the system's control, the position changes only when the parent
// sets it; while the thumb is dragged it follows the pointer.
//
// User-interface thread only.
#pragma once

#include "platform/system/ScrollCodes.h"
#include "platform/windowing/Wnd.h"

class QScrollBar;

constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr DWORD SBS_HORZ = 0x0000;
constexpr DWORD SBS_VERT = 0x0001;

constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
using LPSCROLLINFO = SCROLLINFO*;

constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
// Sizes of the system's controls, in logical pixels.
int GetSystemMetrics(int nIndex);

class CScrollBar : public CWnd {
public:
    // SBS_VERT in the style makes a vertical bar; otherwise it is horizontal.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    BOOL SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE);
    BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL);
    // The former position.
    int SetScrollPos(int nPos, BOOL bRedraw = TRUE);
    int GetScrollPos() const;
    void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
    void GetScrollRange(int* lpMinPos, int* lpMaxPos) const;
    // Reports a scroll code to the parent as the user's action would.
    void Report(UINT nSBCode, int nPos);
    QScrollBar* GetQScrollBar() const { return m_pBar; }

protected:
    void OnSize(UINT nType, int cx, int cy) override;
    void OnDestroy() override;

private:
    void Apply();

    QScrollBar* m_pBar = nullptr;
    bool m_bVertical = false;
    bool m_bDisableNoScroll = false;
    int m_nMin = 0;
    int m_nMax = 100;
    UINT m_nPage = 0;
    int m_nPos = 0;
};
