// The note editor's child window, in which the current loop is shown and edited as a piano-roll
// grid. This is the window as such: its fields, its events and the handlers that belong to it.
// For painting and the play cursor it dispatches to the view of the loop it shows, which its
// owner names (the main window's current loop). The window holds no view position: the top note
// and left step belong to each loop's view.
//
// Notes are edited with the mouse. The left button draws a note on an empty cell, moves a note
// pressed anywhere but on its last step, lengthens or shortens one pressed on its last step, and
// with Ctrl changes a note's velocity by 12 a row as the pointer goes up or down; the right button
// deletes the note under it. While the left button is held the grid shows the edit as a release
// where the pointer is would make it: each paint of the row it lands in writes it into the grid,
// paints, and puts the grid back. The edit itself is made once, at the release. The loop may be
// playing meanwhile: the step reads each cell as it was before or after a single store, and
// sounding notes are switched off by the step's own countdowns, whatever becomes of the cells
// that started them.
//
// Keys are not its own: they go on to the main window, whose commands they are.
//
// User-interface thread only.
#pragma once

#include "core/Cell.h"

#include <QWidget>

#include <functional>
#include <string>

class CEditHistory;
class CLoop;
class CLoopView;

class CNoteWindow : public QWidget {
public:
    static constexpr int kControlId = 999;
    static constexpr int kDefaultVelocity = 72;
    // Velocities come in shades 12 apart, from 12 to 120: the velocity buttons give them and a
    // velocity drag moves through them.
    static constexpr int kVelocityStep = 12;
    // Drag modes (m_nDragMode).
    static constexpr int kNoDrag = 0;
    static constexpr int kMoveDrag = 1;
    static constexpr int kSizeDrag = 2; // drawing a new note, or resizing one by its last step
    static constexpr int kVelocityDrag = 3;

    explicit CNoteWindow(QWidget* pParent = nullptr);
    ~CNoteWindow() override;

    // Names the view of the loop the window shows, and the loop that plays; either may answer
    // null while there is none. Until they are set the window shows nothing.
    void SetShownLoop(std::function<CLoopView*()> shownView,
                      std::function<const CLoop*()> playingLoop);
    // Where the edits are recorded for undo, which must outlive the window; null: nowhere.
    void SetHistory(CEditHistory* pHistory) { m_pHistory = pHistory; }
    // What the window marks on the shown loop over its rows: the step where it is cued to start
    // (its first: cued to join as a layer, or to take over as the main loop) and where it is cued
    // to end (its end: a layer cued to leave), each a dashed line; and, at the top right, a tag
    // with the channel and program it plays with when they are its own. -1 and empty: none.
    struct ShownMarks {
        int nStartStep = -1;
        int nEndStep = -1;
        std::string strTag;
    };
    void SetMarks(std::function<ShownMarks()> marks) { m_marks = std::move(marks); }
    // The tag's place in the window for a tag of that text.
    QRect TagRect(const std::string& strTag) const;

    // The engine's report of the step that plays next: moves the play cursor while the shown loop
    // is the playing loop. Reports made before a stop or a hand-over may come after it: the
    // check is made now.
    void OnLoopPosition(int nStep);

    // The mouse, in the window's coordinates, with the modifiers held.
    // Starts a drag at a cell inside the loop, and takes the keyboard focus in any case.
    void OnLButtonDown(Qt::KeyboardModifiers modifiers, QPoint point);
    // Shows the drag as a release here would leave it; without a drag, sets the cursor to what a
    // press here would do.
    void OnMouseMove(Qt::KeyboardModifiers modifiers, QPoint point);
    // Makes the drag's edit and ends it.
    void OnLButtonUp(QPoint point);
    // Deletes the note under the pointer.
    void OnRButtonUp(QPoint point);

    // What a mouse drag carries: 0 none, 1 move, 2 draw or resize, 3 velocity.
    int m_nDragMode = kNoDrag;
    // The note carried by a drag.
    CELL m_cellDrag = 0;
    // Row (note number) and start step of the dragged note.
    int m_nDragRow = 0;
    int m_nDragStep = 0;
    // Step under the pointer at the button press.
    int m_nDownStep = 0;
    // Velocity of new notes; only its low byte is used. The main window sets it from the selected
    // velocity button (12, 24, ..., 120).
    int m_nNewVelocity = kDefaultVelocity;
    // Row the drag's edit was last shown in.
    int m_nLastRow = 0;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    // The keyboard's menu key goes on to the main window; the mouse's right button deletes here.
    void contextMenuEvent(QContextMenuEvent* pEvent) override;

private:
    CLoopView* ShownView() const;

    // Chooses the drag a press at a cell starts, from what lies there and whether Ctrl is held.
    void StartDrag(const CLoopView& view, QPoint point, int nRow, bool bControl);
    // One pointer move of a drag: the edit shown where the pointer is.
    void ShowDragUpdate(CLoopView& view, QPoint point);
    // The row a release at the point would place the edit in.
    int DragRow(const CLoopView& view, QPoint point) const;
    // Writes the drag's edit as a release at the point would; the row it lands in.
    int PlaceDrag(CLoopView& view, QPoint point);
    int PlaceMovedNote(CLoop& loop, int nStep, int nRow);
    int PlaceSizedNote(CLoop& loop, int nStep);
    int PlaceVelocity(CLoop& loop, int nRow);
    // A cell's write by the drag: noted in the history first when it is the release's.
    void PutDragCell(CLoop& loop, int nStep, int nRow, CELL cell);
    void NoteEditedCell(int nStep, int nRow);
    void SetHoverCursor(const CLoopView& view, QPoint point, bool bControl);
    // Whether the cells the drag holds on to are still those of the loop: a paste of another
    // length under a drag leaves nothing to put the edit back into.
    bool DragStillFits(const CLoop& loop) const;
    // Paints the rows with the drag's edit shown, the grid put back afterwards.
    void PaintWithDragShown(CLoopView& view, class CSkinPainter& painter, const QRect& rcDirty);
    void PaintMarks(const CLoopView& view, class CSkinPainter& painter);

    std::function<CLoopView*()> m_shownView;
    std::function<const CLoop*()> m_playingLoop;
    std::function<ShownMarks()> m_marks;
    // The loop's length in steps when the drag began.
    int m_nDragStepCount = 0;
    CEditHistory* m_pHistory = nullptr;
    // Whether PlaceDrag writes the release's edit, not a preview.
    bool m_bPlacingRelease = false;
    // Where the pointer was last seen during the drag: where the edit is shown.
    QPoint m_ptDrag;
};
