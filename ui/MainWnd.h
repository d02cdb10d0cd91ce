// The main window: a fixed 512 x 350 skinned frame that owns everything else of the running
// program: the skins, the hot-spots, the scroll bars and note window, the loop bank, the MIDI
// ports and the settings, which it reads when it is created and writes back when it goes.
//
// User-interface thread only, except OutChannel and PostLoopPosition, which the playback step
// calls on the timer thread.
#pragma once

#include "core/LoopHost.h"
#include "platform/FrameWnd.h"
#include "platform/Icon.h"
#include "platform/ScrollBar.h"
#include "platform/WinTypes.h"
#include "skin/SkinLayout.h"
#include "ui/NoteWindow.h"

#include <array>
#include <atomic>
#include <memory>

class CLoop;
class CMidiIn;
class CMidiOut;
class CMidiSettingsDlg;
class CSkinBitmap;
class CSong;

constexpr int kDefaultTempo = 120;
constexpr int kFirstVelocityHotSpot = 11;
constexpr int kStartVelocityButton = 5;
constexpr int kVelocityStep = 12; // velocity of button k is 12 x (k + 1)
constexpr UINT kIconId = 128;
constexpr UINT kVScrollId = 1004;
constexpr UINT kHScrollId = 1012;
constexpr UINT kWelcomeTextId = 1;
constexpr const char* kMainTitle = "Vortiplex 1.0";
constexpr const char* kHelpFile = "Vortiplex.hlp";

class CMainWnd : public CFrameWnd, public ILoopHost {
public:
    CMainWnd();
    ~CMainWnd() override;

    // Shows the welcome dialog, then creates the frame; what the frame's creation returns.
    virtual BOOL CreateMainFrame();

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
    // Asks, stops the current loop, lets the user choose a song file and reads it whole; only a
    // file read to its end replaces the bank, the tempo, the output channel and the program.
    void OnOpenSong();
    // Lets the user choose a name and writes the bank and those settings to it.
    void OnSaveSong();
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

    CSkinBitmap* m_pMainScreen = nullptr;
    CSkinBitmap* m_pPressedScreen = nullptr;
    CSkinBitmap* m_pKeyboard = nullptr;
    int m_nStripTopNote = -1;
    std::array<RECT, kHotSpotCount> m_rcHot{};
    int m_nPressed = -1;
    BOOL m_bPressedInside = FALSE;
    UINT m_nRepeatTimer = 0;
    int m_nRepeatCount = 0;
    int m_nVelocityButton = kStartVelocityButton;
    CScrollBar m_wndVScroll;
    CScrollBar m_wndHScroll;
    int m_nProgram = 0;
    int m_nTempo = kDefaultTempo;
    // Read by the playback step on the timer thread.
    std::atomic<int> m_nOutChannel{1};
    int m_nInChannel = 1;
    int m_nStartNote = 0;
    BOOL m_bEcho = FALSE;
    HICON m_hIcon = nullptr;
    CNoteWindow m_wndNotes;
    int m_nOutDevice = 0;
    CMidiOut* m_pMidiOut = nullptr;
    int m_nInDevice = 0;
    CMidiIn* m_pMidiIn = nullptr;
    std::unique_ptr<CLoop*[]> m_apLoops;
    int m_nLoops = 0;
    int m_nCurLoop = 0;
    CLoop* m_pClipLoop = nullptr;
    // Set and cleared by the MIDI settings dialog while it is open.
    CMidiSettingsDlg* m_pSettingsDlg = nullptr;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnDestroy() override;
    // Repaints the whole client area (the note editor, a child, with it) without erasing.
    virtual void InvalidateAll();

private:
    void SetHotSpots();
    void ReadSettings();
    void WriteSettings();
    bool IsControlHeld() const;
    void InsertLoop();
    void DeleteCurrentLoop();
    void ReplaceSong(CSong& song);
    void OnOpenFailed(const char* pszMessage);
};

// The one main window; set by its constructor.
extern CMainWnd* g_pMainWnd;
