// What the loops of the bank are shown through: the note window, its two shared scroll bars and
// the keyboard strip of the main window. The main window owns one and hands it to every loop's
// view.
//
// User-interface thread only.
#pragma once

#include "ui/LoopViewHost.h"

class CMainWnd;
class CNoteWindow;
class QScrollBar;

class CNoteEditorHost final : public ILoopViewHost {
public:
    CNoteEditorHost(CMainWnd& mainWnd, CNoteWindow& notes, QScrollBar& hScroll,
                    QScrollBar& vScroll);

    int ViewWidth() const override;
    int ViewHeight() const override;
    void SetScrollBar(LoopScrollAxis axis, const LoopScrollBar& bar) override;
    void SetScrollPos(LoopScrollAxis axis, int nPos) override;
    void InvalidateNotes(const QRect& rc) override;
    void DrawKeyboardStrip(int nTopNote) override;

private:
    QScrollBar& Bar(LoopScrollAxis axis) const;

    CMainWnd& m_mainWnd;
    CNoteWindow& m_notes;
    QScrollBar& m_hScroll;
    QScrollBar& m_vScroll;
};
