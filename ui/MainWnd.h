// The main window: owner of the loop bank, the MIDI ports and the settings.
//
// User-interface thread only, except OutChannel and PostLoopPosition, which the playback step
// calls on the timer thread.
#pragma once

#include "core/LoopHost.h"
#include "platform/WinTypes.h"

#include <array>
#include <atomic>
#include <memory>

class CLoop;
class CMidiOut;

constexpr int kMaxLoops = 128;
constexpr int kDefaultTempo = 120;

class CMainWnd : public ILoopHost {
public:
    CMainWnd();
    virtual ~CMainWnd();
    CMainWnd(const CMainWnd&) = delete;
    CMainWnd& operator=(const CMainWnd&) = delete;

    // Replaces the output port; false, after telling the user, when the device cannot be had.
    bool SelectMidiOut(int nDevice);

    int OutChannel() const override { return m_nOutChannel.load(std::memory_order_relaxed); }
    void PostLoopPosition(CNoteWindow* pNoteWnd, int nPos) override;
    void UpdateScrollBars(CLoop& loop) override;
    void SetHScrollRange(CScrollBar* pHScroll, int nMin, int nMax) override;
    void InvalidateNotes(CNoteWindow* pNoteWnd) override;

    int m_nProgram = 0;
    int m_nTempo = kDefaultTempo;
    std::atomic<int> m_nOutChannel{1};
    int m_nInChannel = 1;
    int m_nOutDevice = 0;
    CMidiOut* m_pMidiOut = nullptr;
    // The note window's handle, where play positions are posted; null until it exists.
    HWND m_hNoteWnd = nullptr;
};

// The one main window; set by its constructor.
extern CMainWnd* g_pMainWnd;
