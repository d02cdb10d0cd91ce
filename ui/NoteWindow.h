// The note editor's child window, in which the current loop is shown and edited as a piano-roll
// grid. This is the window as such: its fields, its creation and the handlers that belong to it.
// For painting and the play cursor it only dispatches to the loop it shows, which its owner names
// (the main window's current loop). The window holds no view position: the top note and left step
// belong to each loop.
//
// User-interface thread only.
#pragma once

#include "core/Cell.h"
#include "platform/windowing/Wnd.h"

#include <functional>

class CLoop;

class CNoteWindow : public CWnd {
public:
    static constexpr UINT kControlId = 999;
    static constexpr int kDefaultVelocity = 72;

    CNoteWindow();
    ~CNoteWindow() override;

    // A visible child of pParentWnd at rect (the parent's client coordinates), control id 999.
    // Nonzero on success.
    virtual BOOL Create(const RECT& rect, CWnd* pParentWnd);

    // Names the loop the window shows; it may answer null while there is none. Until it is set
    // the window shows nothing.
    void SetShownLoop(std::function<CLoop*()> shownLoop);

    // What a mouse drag carries: 0 none, 1 move, 2 draw or resize, 3 velocity.
    int m_nDragMode;
    // The note carried by a drag.
    CELL m_cellDrag;
    // Row (note number) and start step of the dragged note.
    int m_nDragRow;
    int m_nDragStep;
    // Step under the pointer at the button press.
    int m_nDownStep;
    // Velocity of new notes; only its low byte is used. The main window sets it from the selected
    // velocity button (12, 24, ..., 120).
    int m_nNewVelocity;
    // Row last painted by a drag update.
    int m_nLastRow;

protected:
    // Typed keys go on to the parent, so the main window's keyboard commands work while the note
    // window has the focus.
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    // TRUE, doing nothing: only the mouse handlers set the cursor over the notes.
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) override;
    // TRUE without erasing: the row painter covers every row itself.
    BOOL OnEraseBkgnd(CDC* pDC) override;
    // Paints every visible row of the shown loop, playing or not.
    void OnPaint() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // WM_LOOP_POSITION, posted by the step with the step that plays next in wParam: moves the play
    // cursor while the shown loop is the playing loop. Returns 0.
    LRESULT OnLoopPosition(WPARAM wParam, LPARAM lParam);

private:
    CLoop* ShownLoop() const;
    // Removes the shown loop's play cursor from the whole window through a client DC, so that a
    // paint of part of the window leaves no piece of the line outside the part it paints.
    void RemoveCursorLine(CLoop& loop);

    std::function<CLoop*()> m_shownLoop;
};
