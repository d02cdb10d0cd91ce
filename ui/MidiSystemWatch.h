// Hears of a MIDI system that goes away while the program runs (MM_MIDI_SYSTEM_LOST, posted by a
// backend from its own thread) and tells the main window on the user-interface thread. A window
// handle of its own, so the main window's messages stay the main window's.
//
// User-interface thread only.
#pragma once

#include "platform/system/MessageTarget.h"

class CMainWnd;

class CMidiSystemWatch final : public IMessageTarget {
public:
    explicit CMidiSystemWatch(CMainWnd& wnd);
    ~CMidiSystemWatch();
    CMidiSystemWatch(const CMidiSystemWatch&) = delete;
    CMidiSystemWatch& operator=(const CMidiSystemWatch&) = delete;

    LRESULT OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CMainWnd& m_wnd;
    HWND m_hWnd;
};
