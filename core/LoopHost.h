// What a loop needs from whoever shows and plays it: the output channel for playback, a sink for
// the play position, and the view it is shown in (the note window's size, the shared scroll bars,
// the keyboard strip). The user interface provides one and hands it to every loop it makes; the
// engine never knows a window, only this. Every operation has a do-nothing default, which is what
// a loop made without a host gets: it plays on channel 1 and shows nothing.
#pragma once

// A scroll bar as a loop sets it: positions nMin to nMax with nPage of them in view and the thumb
// at nPos. A bar whose whole range fits in one page shows disabled.
struct LoopScrollBar {
    int nMin = 0;
    int nMax = 0;
    int nPage = 0;
    int nPos = 0;
};

enum class LoopScrollAxis { Horizontal, Vertical };

class ILoopHost {
public:
    static constexpr int kDefaultChannel = 1;

    // Any thread, the timer thread included; read at the moment each message is sent. 1 to 16.
    virtual int OutChannel() const { return kDefaultChannel; }
    // Timer thread: the next step the loop plays. Must not allocate, block or draw.
    virtual void PostLoopPosition(int /*nPos*/) {}

    // The rest on the user-interface thread.
    // The note window's client area in pixels; 0 x 0 when there is none.
    virtual int ViewWidth() const { return 0; }
    virtual int ViewHeight() const { return 0; }
    virtual void SetScrollBar(LoopScrollAxis /*axis*/, const LoopScrollBar& /*bar*/) {}
    virtual void SetScrollPos(LoopScrollAxis /*axis*/, int /*nPos*/) {}
    // Invalidates the note window without erasing.
    virtual void InvalidateNotes() {}
    // Redraws the keyboard strip beside the note window for a top note.
    virtual void DrawKeyboardStrip(int /*nTopNote*/) {}

    // The host of loops made without one.
    static ILoopHost& None();

protected:
    ~ILoopHost() = default;
};
