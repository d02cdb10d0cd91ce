// What the loops of the bank are shown through and where their play position goes: the note
// window, its two shared scroll bars and the keyboard strip of the main window. The main window
// owns one, hands it to every loop's view, and gives it to the sequencer as its position sink.
//
// User-interface thread, except PostLoopPosition, which the engine calls on its clock's thread.
#pragma once

#include "core/LoopPlayer.h"
#include "ui/LoopViewHost.h"

class CMainWnd;
class CNoteWindow;
class CScrollBar;

class CNoteEditorHost final : public ILoopViewHost, public ILoopPositionSink {
public:
    CNoteEditorHost(CMainWnd& mainWnd, CNoteWindow& notes, CScrollBar& hScroll,
                    CScrollBar& vScroll);

    void PostLoopPosition(int nPos) override;
    int ViewWidth() const override;
    int ViewHeight() const override;
    void SetScrollBar(LoopScrollAxis axis, const LoopScrollBar& bar) override;
    void SetScrollPos(LoopScrollAxis axis, int nPos) override;
    void InvalidateNotes() override;
    void DrawKeyboardStrip(int nTopNote) override;

private:
    CScrollBar& Bar(LoopScrollAxis axis) const;

    CMainWnd& m_mainWnd;
    CNoteWindow& m_notes;
    CScrollBar& m_hScroll;
    CScrollBar& m_vScroll;
};
