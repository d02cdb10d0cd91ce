// The main window: a fixed 512 x 350 skinned window that shows the sequencer and maps the user's
// clicks and keys to its commands. It owns the sequencer (the bank, the ports, the settings and the
// rules of input, core/Sequencer.h), the skins, the hot-spots, the scroll bars, the note window and
// the view of each loop shown there. It reads the settings when it is made and writes them back
// when it goes.
//
// Its implementation is split by concern, a file each: MainWnd.cpp (lifetime and layout),
// MainWndEngine.cpp (what the engine tells the window: its events drained, the play position,
// input heard, the MIDI system lost, the tempo followed), MainWndSettings.cpp, MainWndPorts.cpp
// (device choices and what the user is told of them), MainWndBank.cpp (the loop bank's commands),
// MainWndSongFiles.cpp (open and save), MainWndPainting.cpp (the skins, the pressed looks, the
// numbers and the keyboard strip), MainWndScrolling.cpp (the scroll bars, handed to the current
// loop's view), MainWndControlPanel.cpp (the hot-spots and their commands), MainWndKeyboard.cpp
// (keys), MainWndFocus.cpp (Tab through the hot-spots), MainWndMenu.cpp (the context menu and the
// songs opened lately), MainWndMidiSettings.cpp (the MIDI settings dialog), MainWndSync.cpp (the
// tempo shown while it is another program's or another device's), MainWndHistory.cpp (undo and
// redo), MainWndChanges.cpp (unsaved changes: the question about them, the autosave, the recovery
// and the end on a signal), MainWndDrop.cpp (files dropped on the window), MainWndLayers.cpp
// (loops added as layers and taken out, a loop's own channel and program, and the loop display of
// what plays and what is cued), MainWndRecording.cpp (arming, the take mode and the mark that
// shows what recording does), MainWndAccessibility.cpp (what a screen reader is told as the
// window changes, through the interfaces of MainWndAccessible.h) and MainWndSession.cpp (the
// window in a session manager's session, ui/SessionHost.h).
//
// User-interface thread only.
#pragma once

#include "core/EditHistory.h"
#include "core/Sequencer.h"
#include "file/Autosave.h"
#include "skin/SkinLayout.h"
#include "ui/Commands.h"
#include "ui/EngineEventPump.h"
#include "ui/HotSpots.h"
#include "ui/LoopViews.h"
#include "ui/NoteEditorHost.h"
#include "ui/NoteWindow.h"
#include "ui/Notice.h"

#include <QRect>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CFileDropTarget;
class QMenu;
class CMidiSettingsDlg;
class CSessionHost;
class CSkinBitmap;
class CSkinPainter;
class CSong;

constexpr int kStartVelocityButton = 5;
constexpr int kVScrollId = 1004;
constexpr int kHScrollId = 1012;
constexpr const char* kMainTitle = "Vortiplex 1.0";
// The refresh of the tempo display while the tempo followed is another's: a few times a second
// (it is smoothed over a beat, so it moves no faster).
constexpr int kFollowedTempoMs = 250;
// The autosave while changes are unsaved: at most this often, so a crash loses no more than this
// and the write's time; and, while the worker makes the copy's memory first, how soon to look
// again.
constexpr int kAutosaveMs = 30000;
constexpr int kAutosaveRetryMs = 50;
// While the worker writes, how often to look whether it is done, to tell how it went.
constexpr int kAutosaveNewsMs = 250;
// A device chosen shows as still on its way (the busy pointer) once it has been so this long: a
// server that answers opens one within a period or two (140 ms at 2048 frames), and a cue that
// came and went that fast would only flicker.
constexpr int kOnItsWayCueMs = 300;
// The songs opened or saved lately that the context menu offers, newest first.
constexpr int kRecentSongs = 5;

// "2 other programs in the session" (of Ableton Link), for the window and the MIDI settings dialog.
std::string LinkPeersText(std::size_t nPeers);

class CMainWnd : public QWidget {
public:
    // strAutosaveFolder: where the autosave is kept (a session keeps it in its own folder).
    explicit CMainWnd(const std::string& strAutosaveFolder = AutosaveFolder());
    ~CMainWnd() override;

    // Shows the window, reads the settings and opens their devices, then shows the welcome dialog
    // over it; false when the window cannot be shown. Started hidden (bShow false: a session that
    // last saw it hidden), it reads the settings and opens the devices, and shows no welcome.
    // The settings are written back at the end only when they were read.
    bool CreateMainFrame(bool bShow = true);

    CSequencer& Sequencer() { return m_sequencer; }
    const CSequencer& Sequencer() const { return m_sequencer; }
    // Where a loop is viewed in the note window; the current loop's is the one shown.
    CLoopView& ViewOf(CLoop& loop) { return m_loopViews.Of(loop); }
    CLoopView& CurrentView() { return ViewOf(m_sequencer.CurrentLoop()); }

    // Every command by its name in the command table (ui/Commands.h), as a key, the context menu
    // or a screen reader gives it.
    void RunCommand(ECommand command);

    // The sequencer's choice of output or input device; false, after telling the user, when the
    // device cannot be had.
    bool SelectMidiOut(int nDevice);
    bool SelectMidiIn(int nDevice);
    // The settings button: stops the current loop, then runs the MIDI settings dialog.
    void OnMidiSettings();

    // The loop bank's commands. d = -1 or +1: the previous or next loop becomes current.
    void OnStepLoop(int d);
    // An empty loop at the current index; the current loop deleted (not the only one).
    void OnInsertLoop();
    void OnDeleteLoop();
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
    void OpenSong(const std::string& strPath);
    // A song of the recent list: asked about as Open asks, then opened.
    void OnOpenRecentSong(const std::string& strPath);
    // Files dropped on the window: one song file or SMF opens as Open would, its question
    // first; several files, or one of another type, are refused with a message.
    void OnFilesDropped(const std::vector<std::string>& paths, bool bAllLocal);
    // Lets the user choose a name and writes the bank and those settings to it.
    void OnSaveSong();
    void OnCopyLoop();
    void OnPasteLoop();
    // Undoes the latest edit, or redoes the latest undone one, and shows the loop it changed,
    // current, with the panel; nothing while a drag in the note window is under way.
    void OnUndo();
    void OnRedo();
    const CEditHistory& History() const { return m_history; }
    // The songs opened or saved lately, newest first.
    std::vector<std::string> RecentSongs() const;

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
    // Whether the window has ended: the close box, Ctrl+Q or a signal, and everything an end
    // does (playback stopped, the settings written) is done.
    bool HasEnded() const { return m_bEnded; }
    // The folder of the autosave, the user's state folder's Vortiplex.
    static std::string AutosaveFolder();
    // The file the autosave is, empty when there is none.
    const std::string& AutosavePath() const { return m_autosave.Path(); }
    // Writes the autosave now if it is older than the changes, on the worker; nothing when no
    // changes are unsaved.
    void OnAutosaveTimer();
    // The worker's writing, for tests: waits for the autosave going.
    void WaitForAutosave() { m_autosave.Wait(); }
    // Once the worker is done: the user is told, once, that the autosave can no longer be
    // written (a notice that holds up nothing), and the notice goes when a write works again.
    void OnAutosaveNewsTimer();
    // What the user is shown of the autosave's failures.
    const CNotice& AutosaveNotice() const { return m_autosaveNotice; }
    // An autosave a run that did not end properly left, which OfferRecovery would offer.
    bool HasWorkToRecover() const { return m_autosave.Exists(); }

    // The window in a session (ui/SessionHost.h), before CreateMainFrame: its song is kept at
    // strSongPath, which the title names, and the song read from there (null: none yet) replaces
    // the bank, saved, once the settings are read; the session is told the window is ready then.
    // It is told of the unsaved changes from then on, and the close box hides the window while
    // the session can show it again.
    void JoinSession(CSessionHost& session, const std::string& strSongPath, CSong* pSong);
    // The session's save: the song written to strPath and the settings, with no question; false
    // when the song could not be written.
    bool SaveInSession(const std::string& strPath);

    // The control panel's commands.
    void OnHelpContents();
    // A program change with the shown program on the output channel.
    void OnSendProgram();
    // Re-times the current loop if it is the one playing; nothing while the tempo is another's.
    void OnApplyTempo();
    // Starts the current loop from its first step, stopping whatever plays.
    void OnPlayLoop();
    void OnStopLoop();
    // Space: stops playback when a loop plays, else plays the current loop.
    void OnPlayOrStop();
    // Ctrl+R: arms recording, or disarms it, as the engine's state stands.
    void OnToggleRecord();
    void SetTakeMode(TakeMode mode);
    // What a screen reader is told of the mark: off, armed, counting in or recording.
    std::string RecordDescription() const;
    // Where the mark is, in client pixels.
    static QRect RecordMarkRect();
    // Loop i of the bank joins as a layer, or leaves, or takes back the cue (nothing for a loop
    // the bank does not hold).
    void OnToggleLayer(int i);
    // The current loop's channel and program, in their dialog; a change is an edit of the song.
    void OnLoopChannelAndProgram();
    // What plays or is cued changed: the loop display, the note window's marks, a screen reader.
    void OnPlayChanged();
    // Redraw one number display alone.
    void DrawProgram();
    void DrawTempo();
    // After the sync choices changed: while the tempo is another's, the tempo display shows the
    // tempo followed and a timer refreshes it; otherwise it shows the tempo as set and the timer
    // stops.
    void ShowTempoSource();
    // What the tempo display shows: the tempo as set (in a Link session, the session's as last
    // taken up), or the one followed ("---" while none is heard).
    std::string TempoText() const;
    // What a screen reader is told of the tempo, the program and the current loop.
    std::string TempoDescription() const;
    std::string ProgramDescription() const;
    std::string LoopDescription() const;
    // What the loop display shows: "Loop 1 playing; loops 3 and 5 playing as layers; loop 7 cued
    // to join as a layer", or "Nothing playing".
    std::string PlayingDescription() const;
    // The loop display's place: the panel's left grille, which shows as it always has while
    // nothing plays or is cued.
    static QRect LoopDisplayRect();

    // Redraws the keyboard strip beside the note window for a top note and remembers the note.
    void DrawKeyboardStrip(int nTopNote);

    // Takes the sequencer's events that wait and shows each.
    void DrainEngineEvents();
    // What the sequencer tells the window: input arrived (the settings button flashes), the MIDI
    // system went away, a device asked for was refused (the user is told).
    virtual void OnMidiActivity();
    virtual void OnMidiSystemLost(bool bHadOutput, bool bHadInput);
    void OnMidiOutRefused(OutputOpen why);
    void OnMidiInRefused();
    // While a device chosen is still on its way (its MIDI system has not answered for
    // kOnItsWayCueMs), the pointer shows that the program works on it, over every window of the
    // program; nothing is held up meanwhile.
    void ShowDevicesOnTheirWay();
    bool IsShowingDeviceOnItsWay() const { return m_bOnItsWayShown; }
    // The MIDI settings dialog while it is open: it shows the devices as they come.
    void ShowDevicesInSettings();
    CMidiSettingsDlg* m_pMidiSettingsDlg = nullptr;

    // The mouse on the panel, in client pixels, with the modifiers held at the release.
    void OnLButtonDown(QPoint point);
    void OnMouseMove(QPoint point);
    void OnLButtonUp(QPoint point, Qt::KeyboardModifiers modifiers);
    // A press ended without its release (the window lost the pointer): no command, no repeat.
    void OnCaptureChanged();
    // One auto-repeat step of the program or tempo button held down.
    void OnRepeatTimer();
    // A refresh of the tempo display while the tempo is another's or a Link session's: the
    // session's tempo taken up, its peers told.
    void OnFollowedTempoTimer();
    // A hot-spot's own command, as a click on it runs it (velocity buttons select).
    void ClickHotSpot(int i, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Whether a hot-spot would do anything now (the tempo buttons while the tempo is another's,
    // a bar less on a one-bar loop do not).
    bool IsHotSpotEnabled(int i) const;

    // The hot-spot with the keyboard focus, -1 while the note grid has it.
    int FocusedHotSpot() const { return m_nFocusHotSpot; }

    std::array<QRect, kHotSpotCount> m_rcHot{};
    // The hot-spot being pressed, -1 when none, and whether the pointer is inside it.
    int m_nPressed = -1;
    bool m_bPressedInside = false;
    // The auto-repeat of a held program or tempo button, and its steps this press.
    QTimer m_repeatTimer;
    int m_nRepeatCount = 0;
    QTimer m_followedTempoTimer;
    QTimer m_autosaveTimer;
    QTimer m_autosaveRetryTimer;
    QTimer m_autosaveNewsTimer;
    QTimer m_onItsWayTimer;
    int m_nVelocityButton = kStartVelocityButton;
    // Whether the settings button shows inverted for the input heard.
    bool m_bActivityShown = false;
    // Whether a number display was redrawn since the press began (it covers the button then).
    bool m_bDisplayOverPress = false;
    QScrollBar m_wndVScroll{Qt::Vertical, this};
    QScrollBar m_wndHScroll{Qt::Horizontal, this};
    CNoteWindow m_wndNotes{this};

protected:
    // The tempo display's tooltip in a Link session: how many other programs are in it.
    bool event(QEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void keyReleaseEvent(QKeyEvent* pEvent) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;
    // The close box, Alt+F4, Ctrl+Q or the session ending: asks about unsaved changes first.
    void closeEvent(QCloseEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;
    bool focusNextPrevChild(bool bNext) override;
    // Repaints the whole window, the note editor with it.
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
    void LayOut();
    void ConnectScrollBars();
    void ConnectTimers();
    void WaitUntilPlaced();
    void ReadSettings();
    void WriteSettings();
    // Everything the window's end does, once: playback stops, the help closes, the settings are
    // written and a chosen end's autosave goes.
    void OnDestroy();
    void ReplaceSong(CSong& song);
    void OnOpenFailed(const char* pszMessage);
    // New, asking about unsaved changes or with New's own question.
    void NewSong(bool bAskAboutChanges);
    // The song is as a file holds it now (a Save or Open of strPath, or New with an empty path):
    // no changes are unsaved, and the autosave goes.
    void MarkUnchanged();
    void MarkSavedAs(const std::string& strPath);
    // Writes the bank and its settings to strPath, of the type its name says; false when it could
    // not be written.
    bool WriteSong(const std::string& strPath);
    // The title names the song's file and stars unsaved changes; a session is told of them.
    // Looked at whenever the event loop has nothing left to do, so every change shows, whatever
    // made it.
    void ShowSavedState();
    // The close box hides the window rather than ending the program.
    bool HidesOnClose() const;
    void HideInSession();
    void StartInSession();
    void SessionModified(bool bModified);
    void RememberRecentSong(const std::string& strPath);
    void WriteAutosaveNow();
    void TellAutosaveNews();
    void SetOnItsWayShown(bool bShown);
    void TellOpenFailed(const char* pszMessage);
    void TellLeftOut(const CSong& song);
    // The questions before the bank is replaced (unsaved changes, then Open's own); stops the
    // current loop when both let it go.
    bool ConfirmOpen();
    void AcceptDroppedFiles();
    // The hot-spot under a point, -1 for none.
    int HotSpotAt(QPoint point) const;
    // The pressed look of a hot-spot from now on, shown or not.
    void ShowPressed(int i, bool bInside);
    // Starts a press of hot-spot i (the mouse, or a key for it); velocity buttons select at once.
    void BeginPress(int i);
    int EndPress();
    // The tempo or program as a press of its buttons began, and the press recorded as one step
    // of the history once it ends.
    void RememberPressedValue(int i);
    void RecordPress(int i);
    void ShowUndoneEdit();
    void RunHotSpotCommand(int i, Qt::KeyboardModifiers modifiers);
    void SelectVelocityButton(int nButton);
    void FlashActivity();
    // Keys: the hot-spot a held key stands for (the tempo and program keys, Space or Enter on
    // the focused hot-spot), -1 for none.
    int HeldKeyHotSpot(const QKeyEvent& event) const;
    bool RunKeyCommand(const QKeyEvent& event);
    bool TypeCharacter(const QKeyEvent& event);
    void ShowContextMenu(QPoint ptGlobal);
    // The take modes as a submenu of the context menu, the one chosen checked.
    void AddTakeModeMenu(QMenu& menu);
    void OnRecordStateChanged();
    void MoveFocus(bool bNext);
    void SetFocusedHotSpot(int i);
    // Tells a screen reader that what it reads of the window changed.
    void TellAccessibleValues();
    void TellAccessibleState(int i);
    void ShowEngineEvent(const EngineEvent& event);

    void PaintPanel(CSkinPainter& painter);
    void PaintKeyboardStrip(CSkinPainter& painter);
    void PaintDisplay(CSkinPainter& painter, const SkinRect& rcNumber, const std::string& strValue);
    void PaintPressed(CSkinPainter& painter);
    void PaintRecordMark(CSkinPainter& painter);
    // The loop display: every loop that plays or is cued, in play order.
    struct LoopShown {
        enum class Kind { Main, CuedMain, Layer, Joining, Leaving };
        int nLoop;
        Kind kind;
    };
    std::vector<LoopShown> LoopsShown() const;
    void PaintLoopDisplay(CSkinPainter& painter);
    static void PaintLoopEntry(CSkinPainter& painter, LoopShown::Kind kind, const QString& text,
                               const QRect& rc);
    // The bank's index of a loop, -1 for none.
    int IndexOf(const CLoop* pLoop) const;
    // What the current loop does ("playing as a layer, cued to leave"), empty for nothing; and a
    // loop's own channel and program ("channel 10, program 33"), empty for the song's.
    std::string CurrentLoopPlay() const;
    static std::string LoopVoiceDescription(const CLoop& loop);
    // What the note window marks on the current loop; asked to show them again after a change.
    CNoteWindow::ShownMarks ShownLoopMarks() const;
    void ShowLoopMarks();
    void AddLayerMenu(class QMenu& menu);
    static std::string NumberText(int nValue);
    QRect StripRect() const;

    int m_nFocusHotSpot = -1;
    // The hot-spot a held key presses, so that its release ends that press.
    int m_nKeyPressed = -1;
    // The revision of the song at the last Save, Open or New; and the song file last opened or
    // saved, where the file dialogs start.
    Revision m_nSavedRevision = 0;
    std::string m_strSongPath;
    // The file the song is opened from or saved to, which the title names: empty after New and at
    // start, outside a session; a session's song file in one. And what the title shows now.
    std::string m_strSongFile;
    std::string m_strSessionSong;
    std::optional<bool> m_bShownModified;
    std::string m_strShownSongFile;
    CSessionHost* m_pSession = nullptr;
    CSong* m_pSessionSong = nullptr;
    bool m_bEndingOnSignal = false;
    bool m_bEnded = false;
    bool m_bSettingsRead = false;
    CAutosave m_autosave;
    CNotice m_autosaveNotice{*this};
    bool m_bOnItsWayShown = false;
    // Shared by every loop's view.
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
