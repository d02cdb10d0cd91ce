// The main window: a fixed 512 x 350 skinned frame that owns everything else of the running
// program: the skins, the hot-spots, the scroll bars and note window, the loop bank, the MIDI
// ports and the settings, which it reads when it is created and writes back when it goes.
//
// Its implementation is split by concern, a file each: MainWnd.cpp (lifetime and layout),
// MainWndSettings.cpp, MainWndPorts.cpp (the MIDI ports), MainWndBank.cpp (the loop bank's
// commands), MainWndSongFiles.cpp (open and save), MainWndPainting.cpp (the skins, the numbers
// and the keyboard strip), MainWndScrolling.cpp (the scroll bars, handed to the current loop),
// MainWndControlPanel.cpp (the hot-spots and their commands), MainWndKeyboard.cpp (typed keys),
// MainWndMidiSettings.cpp (the MIDI settings dialog) and MainWndMidiInput.cpp.
//
// User-interface thread only, except OutChannel, which the playback step reads on the timer
// thread through the loops' view.
#pragma once

#include "core/Loop.h"
#include "platform/system/CString.h"
#include "platform/system/WinTypes.h"
#include "platform/windowing/FrameWnd.h"
#include "platform/windowing/Icon.h"
#include "platform/windowing/ScrollBar.h"
#include "skin/SkinLayout.h"
#include "ui/LoopView.h"
#include "ui/MidiSystemWatch.h"
#include "ui/NoteWindow.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>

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

class CMainWnd : public CFrameWnd {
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
    // The settings button: stops the current loop, then runs the MIDI settings dialog.
    void OnMidiSettings();
    // The device of that name in the list as it is now (the None entry's text names None), or
    // nFallback when none has it: a device is found again wherever the list has moved it.
    int FindOutputDevice(const std::string& name, int nFallback) const;
    int FindInputDevice(const std::string& name, int nFallback) const;
    // The MIDI system went away (a sound server stopped): both sides go to None, the loop that
    // played stops, and the user is told.
    void OnMidiSystemLost();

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
    // Reads the song file at the path whole, as the Open command does once a file is chosen:
    // only a file read to its end replaces the bank; otherwise the reason is told and the New
    // command asks its question. A song given at start comes here too.
    void OpenSong(const CString& strPath);
    // Lets the user choose a name and writes the bank and those settings to it.
    void OnSaveSong();
    void OnCopyLoop();
    void OnPasteLoop();
    CLoop* CurrentLoop() const { return m_apLoops[m_nCurLoop].get(); }
    // A new empty loop shown in the note window and played on the output channel.
    std::unique_ptr<CLoop> NewLoop();
    // Deletes every loop of the bank, the playing one included, so no cue survives; leaves the
    // bank empty, for the caller to fill at once.
    void DeleteAllLoops();

    // The control panel's commands.
    void OnHelpContents();
    // A program change with the shown program on the output channel.
    void OnSendProgram();
    // Re-times the current loop if it is the one playing.
    void OnApplyTempo();
    // Starts the current loop from its first step, stopping whatever plays.
    void OnPlayLoop();
    void OnStopLoop();
    // Redraw one number display alone, at once.
    void DrawProgram();
    void DrawTempo();

    // Any thread: the output channel, 1 to 16.
    int OutChannel() const { return m_nOutChannel.load(std::memory_order_relaxed); }
    // Draws the keyboard strip beside the note window for a top note and remembers the note.
    void DrawKeyboardStrip(int nTopNote);

    std::array<RECT, kHotSpotCount> m_rcHot{};
    // The hot-spot being pressed, -1 when none, and whether the pointer is inside it.
    int m_nPressed = -1;
    BOOL m_bPressedInside = FALSE;
    // The auto-repeat window timer, 0 before the first auto-repeat, and its steps this press.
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
    CNoteWindow m_wndNotes;
    int m_nOutDevice = 0;
    // Never null once the window is created.
    std::unique_ptr<CMidiOut> m_pMidiOut;
    int m_nInDevice = 0;
    std::unique_ptr<CMidiIn> m_pMidiIn;
    // The devices' names when they were chosen, kept in the settings beside the indexes.
    std::string m_strOutDeviceName;
    std::string m_strInDeviceName;
    std::array<std::unique_ptr<CLoop>, kMaxLoops> m_apLoops;
    int m_nLoops = 0;
    int m_nCurLoop = 0;
    std::unique_ptr<CLoop> m_pClipLoop;
    // The open MIDI settings dialog, which sets and clears it; MIDI input goes to it while set.
    CMidiSettingsDlg* m_pSettingsDlg = nullptr;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnDestroy() override;
    void OnLButtonDown(UINT nFlags, POINT point) override;
    void OnMouseMove(UINT nFlags, POINT point) override;
    void OnLButtonUp(UINT nFlags, POINT point) override;
    // One auto-repeat step of the program or tempo button held down.
    void OnTimer(UINT nIDEvent) override;
    void OnCaptureChanged(CWnd* pWnd) override;
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // MM_MIM_DATA: one short message from the input device in lParam.
    LRESULT OnMidiInData(WPARAM wParam, LPARAM lParam);
    // The scroll bars' actions move the current loop's view; the loop sets the bars.
    void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar) override;
    void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar) override;
    // Repaints the whole client area (the note editor, a child, with it) without erasing.
    virtual void InvalidateAll();

    std::unique_ptr<CSkinBitmap> m_pMainScreen;
    std::unique_ptr<CSkinBitmap> m_pPressedScreen;
    std::unique_ptr<CSkinBitmap> m_pKeyboard;
    int m_nStripTopNote = -1;

private:
    void SetHotSpots();
    void ReadSettings();
    void WriteSettings();
    bool IsControlHeld() const;
    void InsertLoop();
    void DeleteCurrentLoop();
    void ReplaceSong(CSong& song);
    void OnOpenFailed(const char* pszMessage);
    // The hot-spot under a point, -1 for none.
    int HotSpotAt(POINT point) const;
    // Hot-spot i from the pressed or the resting skin, through a client DC clipped to it.
    void DrawHotSpot(int i, bool bPressed);
    int EndPress();
    void RunHotSpotCommand(int i);
    void SelectVelocityButton(int nButton);
    void CueLoop(int i);
    bool IsControlNote(DWORD dwMsg) const;
    void Echo(DWORD dwMsg);
    void FlashActivity();
    static void DrawNumber(CDC& dc, const SkinRect& rcNumber, int nValue);
    void DrawDisplay(const SkinRect& rcNumber, int nValue);

    HICON m_hIcon = nullptr;
    // Shared by every loop of the bank and the clipboard loop; the destructor frees the loops
    // before it goes.
    CLoopView m_loopView{*this, m_wndNotes, m_wndHScroll, m_wndVScroll};
    CMidiSystemWatch m_midiSystemWatch{*this};
};
