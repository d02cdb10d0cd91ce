// What the loops of the bank are shown through and where their play position goes: the note
// window, its two shared scroll bars and the keyboard strip of the main window. The main window
// owns one, hands it to every loop's view, and gives it to the sequencer as its position sink.
//
// The engine reports the position on its own thread; it is posted (platform/system/PostQueue.h:
// lock-free, no allocation) to the host's own handle and handed to the note window on the
// user-interface thread.
//
// User-interface thread, except PostLoopPosition, which the engine calls on its clock's thread.
#pragma once

#include "core/LoopPlayer.h"
#include "platform/system/MessageTarget.h"
#include "ui/LoopViewHost.h"

class CMainWnd;
class CNoteWindow;
class QScrollBar;

class CNoteEditorHost final : public ILoopViewHost,
                              public ILoopPositionSink,
                              private IMessageTarget {
public:
    CNoteEditorHost(CMainWnd& mainWnd, CNoteWindow& notes, QScrollBar& hScroll,
                    QScrollBar& vScroll);
    ~CNoteEditorHost();
    CNoteEditorHost(const CNoteEditorHost&) = delete;
    CNoteEditorHost& operator=(const CNoteEditorHost&) = delete;

    void PostLoopPosition(int nPos) override;
    int ViewWidth() const override;
    int ViewHeight() const override;
    void SetScrollBar(LoopScrollAxis axis, const LoopScrollBar& bar) override;
    void SetScrollPos(LoopScrollAxis axis, int nPos) override;
    void InvalidateNotes(const QRect& rc) override;
    void DrawKeyboardStrip(int nTopNote) override;

private:
    LRESULT OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    QScrollBar& Bar(LoopScrollAxis axis) const;

    CMainWnd& m_mainWnd;
    CNoteWindow& m_notes;
    QScrollBar& m_hScroll;
    QScrollBar& m_vScroll;
    HWND m_hSelf;
};
