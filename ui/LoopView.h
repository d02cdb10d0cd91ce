// What the loops of the bank are shown and played through: the note window, its two shared
// scroll bars and the keyboard strip of the main window, and the main window's output channel.
// The main window owns one and hands it to every loop it makes.
//
// User-interface thread, except OutChannel and PostLoopPosition, which the step calls on the
// timer thread.
#pragma once

#include "core/LoopHost.h"

class CMainWnd;
class CNoteWindow;
class CScrollBar;

class CLoopView final : public ILoopHost {
public:
    CLoopView(CMainWnd& mainWnd, CNoteWindow& notes, CScrollBar& hScroll, CScrollBar& vScroll);

    int OutChannel() const override;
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
