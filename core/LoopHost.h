// What a loop needs from the window that shows it: the output channel for playback, a way to
// post the play position, and the view updates that follow a change of length. The main window
// provides it; without a host (a loop made with no window) a loop plays on channel 1 and shows
// nothing.
#pragma once

class CLoop;
class CNoteWindow;
class CScrollBar;

class ILoopHost {
public:
    // Any thread; read at the moment each message is sent. 1 to 16.
    virtual int OutChannel() const = 0;
    // Timer thread: posts WM_LOOP_POSITION to the note window; must not allocate or block.
    virtual void PostLoopPosition(CNoteWindow* pNoteWnd, int nPos) = 0;
    // User-interface thread: puts the loop's range and view on the shared scroll bars and
    // redraws the keyboard strip.
    virtual void UpdateScrollBars(CLoop& loop) = 0;
    // User-interface thread: the horizontal range after a load, page and position unchanged.
    virtual void SetHScrollRange(CScrollBar* pHScroll, int nMin, int nMax) = 0;
    // User-interface thread: invalidates the note window without erasing.
    virtual void InvalidateNotes(CNoteWindow* pNoteWnd) = 0;

protected:
    ~ILoopHost() = default;
};

// Set by the main window while it exists; null otherwise.
extern ILoopHost* g_pLoopHost;
