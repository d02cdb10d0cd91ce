// What a loop's view needs from the window it is shown in: the note window's size and repaints,
// the shared scroll bars and the keyboard strip beside the note window. The main window provides
// one and hands it to every loop's view. Every operation has a do-nothing default, which is what a
// view made without a window gets: it has no size and shows nothing.
//
// User-interface thread only.
#pragma once

class QRect;

// A scroll bar as a view sets it: positions nMin to nMax with nPage of them in view and the thumb
// at nPos. A bar whose whole range fits in one page shows disabled.
struct LoopScrollBar {
    int nMin = 0;
    int nMax = 0;
    int nPage = 0;
    int nPos = 0;
};

enum class LoopScrollAxis { Horizontal, Vertical };

class ILoopViewHost {
public:
    // The note window's client area in pixels; 0 x 0 when there is none.
    virtual int ViewWidth() const { return 0; }
    virtual int ViewHeight() const { return 0; }
    virtual void SetScrollBar(LoopScrollAxis /*axis*/, const LoopScrollBar& /*bar*/) {}
    virtual void SetScrollPos(LoopScrollAxis /*axis*/, int /*nPos*/) {}
    // Asks for a repaint of part of the note window (its own pixels).
    virtual void InvalidateNotes(const QRect& /*rc*/) {}
    // Redraws the keyboard strip beside the note window for a top note.
    virtual void DrawKeyboardStrip(int /*nTopNote*/) {}

    // The host of views made without a window.
    static ILoopViewHost& None();

protected:
    ~ILoopViewHost() = default;
};
