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
class CMidiIn;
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
    // Replaces the input port, which delivers to the application's main window; false, after
    // telling the user, when the device cannot be had or will not start.
    bool SelectMidiIn(int nDevice);

    // The loop bank. Makes the clipboard loop and loop 0, both empty with one bar.
    void CreateLoops();
    // d = -1 or +1: the previous or next loop becomes current; with Ctrl held, deletes the
    // current loop (-1) or inserts an empty one at the current index (+1).
    void OnStepLoop(int d);
    void OnLengthenLoop();
    void OnShortenLoop();
    // Asks, then replaces the whole bank by one empty loop.
    void OnNewSong();
    void OnCopyLoop();
    void OnPasteLoop();
    CLoop* CurrentLoop() const { return m_apLoops[m_nCurLoop]; }
    // A new empty loop bound to the note window and its scroll bars.
    CLoop* NewLoop();
    // Deletes every loop of the bank, the playing one included, so no cue survives; leaves the
    // bank empty, for the caller to fill at once.
    void DeleteAllLoops();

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
    int m_nInDevice = 0;
    CMidiIn* m_pMidiIn = nullptr;
    // The note window's handle, where play positions are posted; null until it exists.
    HWND m_hNoteWnd = nullptr;

    std::unique_ptr<CLoop*[]> m_apLoops;
    int m_nLoops = 0;
    int m_nCurLoop = 0;
    CLoop* m_pClipLoop = nullptr;

protected:
    // Repaints the whole client area (the note editor, a child, with it) without erasing.
    virtual void InvalidateAll() {}

private:
    bool IsControlHeld() const;
    void InsertLoop();
    void DeleteCurrentLoop();
};

// The one main window; set by its constructor.
extern CMainWnd* g_pMainWnd;
