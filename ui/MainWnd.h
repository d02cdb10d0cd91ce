// The main window: a fixed 512 x 350 skinned frame that shows the sequencer and maps the user's
// clicks and keys to its commands. It owns the sequencer (the bank, the ports, the settings and the
// rules of input, core/Sequencer.h), the skins, the hot-spots, the scroll bars, the note window and
// the view of each loop shown there. It reads the settings when it is created and writes them back
// when it goes.
//
// Its implementation is split by concern, a file each: MainWnd.cpp (lifetime and layout),
// MainWndSettings.cpp, MainWndPorts.cpp (device choices and what the user is told of them),
// MainWndBank.cpp (the loop bank's commands), MainWndSongFiles.cpp (open and save),
// MainWndPainting.cpp (the skins, the numbers and the keyboard strip), MainWndScrolling.cpp (the
// scroll bars, handed to the current loop's view), MainWndControlPanel.cpp (the hot-spots and their
// commands), MainWndKeyboard.cpp (typed keys), MainWndMidiSettings.cpp (the MIDI settings dialog),
// MainWndMidiInput.cpp (what input shows on the panel), MainWndEngineEvents.cpp (what the engine
// tells: its events drained as they come), MainWndSync.cpp (the tempo shown while it is another
// program's or another device's), MainWndHistory.cpp (undo and redo) and
// MainWndChanges.cpp (unsaved changes: the question about them, the autosave, the recovery and the
// end on a signal).
//
// User-interface thread only.
#pragma once

#include "core/EditHistory.h"
#include "core/Sequencer.h"
#include "file/Autosave.h"
#include "platform/system/CString.h"
#include "platform/system/WinTypes.h"
#include "platform/windowing/FrameWnd.h"
#include "platform/windowing/Icon.h"
#include "platform/windowing/ScrollBar.h"
#include "skin/SkinLayout.h"
#include "ui/EngineEventPump.h"
#include "ui/HotSpots.h"
#include "ui/LoopViews.h"
#include "ui/NoteEditorHost.h"
#include "ui/NoteWindow.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CFileDropTarget;
class CSkinBitmap;
class CSong;

constexpr int kStartVelocityButton = 5;
constexpr UINT kIconId = 128;
constexpr UINT kVScrollId = 1004;
constexpr UINT kHScrollId = 1012;
constexpr UINT kWelcomeTextId = 1;
constexpr const char* kMainTitle = "Vortiplex 1.0";
constexpr const char* kHelpFile = "Vortiplex.html";
// The window's timers: the auto-repeat of a held program or tempo button, and the refresh of the
// tempo display while the tempo followed is another's (a few times a second: it is smoothed over
// a beat, so it moves no faster).
constexpr UINT kRepeatTimerId = 1;
constexpr UINT kFollowedTempoTimerId = 2;
constexpr UINT kFollowedTempoMs = 250;
// The autosave while changes are unsaved: at most this often, so a crash loses no more than this
// and the write's time; and, while the worker makes the copy's memory first, how soon to look
// again.
constexpr UINT kAutosaveTimerId = 3;
constexpr UINT kAutosaveMs = 30000;
constexpr UINT kAutosaveRetryTimerId = 4;
constexpr UINT kAutosaveRetryMs = 50;

class CMainWnd : public CFrameWnd {
public:
    CMainWnd();
    ~CMainWnd() override;

    // Shows the welcome dialog, then creates the frame; what the frame's creation returns.
    virtual BOOL CreateMainFrame();

    CSequencer& Sequencer() { return m_sequencer; }
    const CSequencer& Sequencer() const { return m_sequencer; }
    // Where a loop is viewed in the note window; the current loop's is the one shown.
    CLoopView& ViewOf(CLoop& loop) { return m_loopViews.Of(loop); }
    CLoopView& CurrentView() { return ViewOf(m_sequencer.CurrentLoop()); }

    // The sequencer's choice of output or input device; false, after telling the user, when the
    // device cannot be had.
    bool SelectMidiOut(int nDevice);
    bool SelectMidiIn(int nDevice);
    // The settings button: stops the current loop, then runs the MIDI settings dialog.
    void OnMidiSettings();

    // The loop bank's commands. d = -1 or +1: the previous or next loop becomes current; with
    // Ctrl held, deletes the current loop (-1) or inserts an empty one at the current index (+1).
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
    // Files dropped on the window: one song file or SMF opens as Open would, its question
    // first; several files, or one of another type, are refused with a message.
    void OnFilesDropped(const std::vector<CString>& paths, bool bAllLocal);
    // Lets the user choose a name and writes the bank and those settings to it.
    void OnSaveSong();
    void OnCopyLoop();
    void OnPasteLoop();
    // Undoes the latest edit, or redoes the latest undone one, and shows the loop it changed,
    // current, with the panel; nothing while a drag in the note window is under way.
    void OnUndo();
    void OnRedo();
    const CEditHistory& History() const { return m_history; }

    // Unsaved changes: the song has changed in a way a song file keeps since the last Save, Open
    // or New.
    bool IsModified() const { return m_sequencer.LastChange() != m_nSavedRevision; }
    // With changes unsaved asks "Save changes to the song before closing?": true when they may
    // go (saved, discarded, or none), false when the user cancelled or the save did not happen.
    bool AskToSaveChanges();
    // At start: when a run that did not end properly left an autosave, asks whether to recover
    // it; Recover opens it as Open would, the changes still unsaved.
    void OfferRecovery();
    // A signal asked the program to end: ends as the close box does, with no question; unsaved
    // changes stay in the autosave, written now if it is older than they are.
    void EndOnSignal();
    // The folder of the autosave, the user's state folder's Vortiplex.
    static std::string AutosaveFolder();
    // The file the autosave is, empty when there is none.
    const std::string& AutosavePath() const { return m_autosave.Path(); }
    // Writes the autosave now if it is older than the changes, on the worker; nothing when no
    // changes are unsaved.
    void OnAutosaveTimer();
    // The worker's writing, for tests: waits for the autosave going.
    void WaitForAutosave() { m_autosave.Wait(); }

    // The control panel's commands.
    void OnHelpContents();
    // A program change with the shown program on the output channel.
    void OnSendProgram();
    // Re-times the current loop if it is the one playing; nothing while the tempo is another's.
    void OnApplyTempo();
    // Starts the current loop from its first step, stopping whatever plays.
    void OnPlayLoop();
    void OnStopLoop();
    // Redraw one number display alone, at once.
    void DrawProgram();
    void DrawTempo();
    // After the sync choices changed: while the tempo is another's, the tempo display shows the
    // tempo followed and a window timer refreshes it; otherwise it shows the tempo as set and the
    // timer stops.
    void ShowTempoSource();
    // What the tempo display shows: the tempo as set, or the one followed ("---" while none is
    // heard).
    CString TempoText() const;

    // Draws the keyboard strip beside the note window for a top note and remembers the note.
    void DrawKeyboardStrip(int nTopNote);

    // Takes the sequencer's events that wait and shows each.
    void DrainEngineEvents();
    // What the sequencer tells the window: input arrived (the settings button flashes), the MIDI
    // system went away (the user is told).
    virtual void OnMidiActivity();
    virtual void OnMidiSystemLost(bool bHadOutput, bool bHadInput);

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
    CNoteWindow m_wndNotes;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnDestroy() override;
    // The close box, Alt+F4 or the session ending: asks about unsaved changes first.
    void OnClose() override;
    void OnLButtonDown(UINT nFlags, POINT point) override;
    void OnMouseMove(UINT nFlags, POINT point) override;
    void OnLButtonUp(UINT nFlags, POINT point) override;
    // One auto-repeat step of the program or tempo button held down, or a refresh of the tempo
    // followed.
    void OnTimer(UINT nIDEvent) override;
    void OnCaptureChanged(CWnd* pWnd) override;
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    // The scroll bars' actions move the current loop's view; the view sets the bars.
    void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar) override;
    void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar) override;
    // Repaints the whole client area (the note editor, a child, with it) without erasing.
    virtual void InvalidateAll();
    // Puts the current loop's view on the scroll bars and repaints everything: after any change
    // of the current loop or its length.
    void ShowCurrentLoop();

    std::unique_ptr<CSkinBitmap> m_pMainScreen;
    std::unique_ptr<CSkinBitmap> m_pPressedScreen;
    std::unique_ptr<CSkinBitmap> m_pKeyboard;
    int m_nStripTopNote = -1;

private:
    void SetHotSpots();
    void ReadSettings();
    void WriteSettings();
    void ReplaceSong(CSong& song);
    void OnOpenFailed(const char* pszMessage);
    // New, asking about unsaved changes or with New's own question.
    void NewSong(bool bAskAboutChanges);
    // The song is as a file holds it now (a Save or Open of strPath, or New with an empty path):
    // no changes are unsaved, and the autosave goes.
    void MarkUnchanged();
    void MarkSavedAs(const CString& strPath);
    void WriteAutosaveNow();
    void TellOpenFailed(const char* pszMessage);
    void TellLeftOut(const CSong& song);
    // The questions before the bank is replaced (unsaved changes, then Open's own); stops the
    // current loop when both let it go.
    bool ConfirmOpen();
    void AcceptDroppedFiles();
    // The hot-spot under a point, -1 for none.
    int HotSpotAt(POINT point) const;
    // Hot-spot i from the pressed or the resting skin, through a client DC clipped to it.
    void DrawHotSpot(int i, bool bPressed);
    int EndPress();
    // The tempo or program as a press of its buttons began, and the press recorded as one step
    // of the history once it ends.
    void RememberPressedValue(int i);
    void RecordPress(int i);
    void ShowUndoneEdit();
    void RunHotSpotCommand(int i);
    void SelectVelocityButton(int nButton);
    void FlashActivity();
    void OnRepeatTimer();
    void OnFollowedTempoTimer();
    void ShowEngineEvent(const EngineEvent& event);
    static CString NumberText(int nValue);
    static void DrawNumber(CDC& dc, const SkinRect& rcNumber, const CString& strValue);
    void DrawDisplay(const SkinRect& rcNumber, const CString& strValue);

    HICON m_hIcon = nullptr;
    // The revision of the song at the last Save, Open or New; and the song file last opened or
    // saved, where the Save dialog starts.
    Revision m_nSavedRevision = 0;
    CString m_strSongPath;
    bool m_bEndingOnSignal = false;
    CAutosave m_autosave{AutosaveFolder()};
    // Shared by every loop's view, and where the step posts the play position.
    CNoteEditorHost m_noteEditorHost{*this, m_wndNotes, m_wndHScroll, m_wndVScroll};
    CLoopViews m_loopViews{&m_noteEditorHost};
    std::unique_ptr<CFileDropTarget> m_pDropTarget;
    // Last but for the history, so that it goes first: playback stops before the windows it
    // shows itself in go. The pump, which the engine wakes, goes after it.
    CEngineEventPump m_enginePump{[this] { DrainEngineEvents(); }};
    CSequencer m_sequencer{&m_enginePump};
    CEditHistory m_history{m_sequencer};
    int m_nPressedValue = 0;
};
