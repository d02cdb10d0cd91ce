// The note editor's child window, in which the current loop is shown and edited as a piano-roll
// grid. This is the window as such: its fields, its creation and the handlers that belong to it.
// For painting and the play cursor it only dispatches to the view of the loop it shows, which its
// owner names (the main window's current loop). The window holds no view position: the top note
// and left step belong to each loop's view.
//
// Notes are edited with the mouse. The left button draws a note on an empty cell, moves a note
// pressed anywhere but on its last step, lengthens or shortens one pressed on its last step, and
// with Ctrl changes a note's velocity by 12 a row as the pointer goes up or down; the right button
// deletes the note under it. While the left button is held every pointer move shows the edit as a
// release there would make it: it is written into the grid, its row painted, and the grid put
// back. The edit itself is made once, at the release. The loop may be playing meanwhile: the
// step reads each cell as it was before or after a single store, and sounding notes are switched
// off by the step's own countdowns, whatever becomes of the cells that started them.
//
// User-interface thread only.
#pragma once

#include "core/Cell.h"
#include "platform/windowing/Wnd.h"

#include <functional>

class CEditHistory;
class CLoop;
class CLoopView;

// Posted to the note window, by the playback step through the main window's position sink, with
// the next step to play in wParam.
constexpr UINT WM_LOOP_POSITION = 0x2400;

class CNoteWindow : public CWnd {
public:
    static constexpr UINT kControlId = 999;
    static constexpr int kDefaultVelocity = 72;
    // Velocities come in shades 12 apart, from 12 to 120: the velocity buttons give them and a
    // velocity drag moves through them.
    static constexpr int kVelocityStep = 12;
    // Drag modes (m_nDragMode).
    static constexpr int kNoDrag = 0;
    static constexpr int kMoveDrag = 1;
    static constexpr int kSizeDrag = 2; // drawing a new note, or resizing one by its last step
    static constexpr int kVelocityDrag = 3;
    // The cursor resource shown over empty cells and outside the loop: a cross-hair.
    static constexpr UINT kCrossHairCursor = 130;

    CNoteWindow();
    ~CNoteWindow() override;

    // A visible child of pParentWnd at rect (the parent's client coordinates), control id 999.
    // Nonzero on success.
    virtual BOOL Create(const RECT& rect, CWnd* pParentWnd);

    // Names the view of the loop the window shows, and the loop that plays; either may answer
    // null while there is none. Until they are set the window shows nothing.
    void SetShownLoop(std::function<CLoopView*()> shownView,
                      std::function<const CLoop*()> playingLoop);
    // Where the edits are recorded for undo, which must outlive the window; null: nowhere.
    void SetHistory(CEditHistory* pHistory) { m_pHistory = pHistory; }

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
    // Starts a drag at a cell inside the loop, and takes the keyboard focus in any case.
    void OnLButtonDown(UINT nFlags, POINT point) override;
    // Shows the drag as a release here would leave it; without a drag, sets the cursor to what a
    // press here would do.
    void OnMouseMove(UINT nFlags, POINT point) override;
    // Makes the drag's edit and ends it.
    void OnLButtonUp(UINT nFlags, POINT point) override;
    // Deletes the note under the pointer.
    void OnRButtonUp(UINT nFlags, POINT point) override;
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
    CLoopView* ShownView() const;
    // Removes the shown loop's play cursor from the whole window through a client DC, so that a
    // paint of part of the window leaves no piece of the line outside the part it paints.
    void RemoveCursorLine(CLoopView& view);

    // Chooses the drag a press at a cell starts, from what lies there and whether Ctrl is held.
    void StartDrag(const CLoopView& view, POINT point, int nRow);
    // One pointer move of a drag: snapshot, the edit placed and its row painted, snapshot back.
    void ShowDragUpdate(CLoopView& view, POINT point);
    // Writes the drag's edit as a release at the point would, paints its row and remembers it in
    // m_nLastRow.
    void PlaceDrag(CLoopView& view, POINT point);
    // The row the edit lands in; each writes the edit into the grid.
    int PlaceMovedNote(CLoop& loop, int nStep, int nRow);
    int PlaceSizedNote(CLoop& loop, int nStep);
    int PlaceVelocity(CLoop& loop, int nRow);
    // A cell's write by the drag: noted in the history first when it is the release's.
    void PutDragCell(CLoop& loop, int nStep, int nRow, CELL cell);
    void NoteEditedCell(int nStep, int nRow);
    void SetHoverCursor(const CLoopView& view, POINT point);
    void PaintLoopRow(CLoopView& view, int nRow);
    // Whether the cells the drag holds on to are still those of the loop: a paste of another
    // length under a drag leaves nothing to put the edit back into.
    bool DragStillFits(const CLoop& loop) const;

    std::function<CLoopView*()> m_shownView;
    std::function<const CLoop*()> m_playingLoop;
    // The loop's length in steps when the drag began.
    int m_nDragStepCount = 0;
    CEditHistory* m_pHistory = nullptr;
    // Whether PlaceDrag writes the release's edit, not a preview.
    bool m_bPlacingRelease = false;
};
