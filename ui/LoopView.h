// One loop as the note window shows it: where it is viewed (its top note and left step, kept for
// each loop so that a loop is seen again where it was left when it becomes current again), the
// scroll bars it sets, the cells under a point, its rows painted and its play cursor. The loop
// itself is the model (core/Loop.h); the view only reads it, but for the edits the note window
// makes through Loop().
//
// Grid geometry: a step is 8 pixels wide and a row 12 pixels high, note 127 at the top; row r lies
// at y = (top note - r) x 12 and step s at x = (s - left step) x 8.
//
// User-interface thread only. The cells are read without a lock while the step may be reading
// them too; the rows themselves only change on this thread.
#pragma once

#include "platform/system/WinTypes.h"
#include "ui/LoopViewHost.h"

class CDC;
class CLoop;

constexpr int kStepsPerScrollUnit = 8; // one horizontal scroll unit is a beat
constexpr int kStepWidth = 8;          // pixels
constexpr int kRowHeight = 12;         // pixels
constexpr int kNewLoopTopNote = 64;

class CLoopView {
public:
    // The view of a loop never shown before; loop and host must outlive it (null host: none).
    explicit CLoopView(CLoop& loop, ILoopViewHost* pHost = nullptr);

    CLoop& Loop() const { return *m_pLoop; }

    // Puts this loop's range and view on the shared scroll bars, forgets the play cursor (the
    // caller repaints) and redraws the keyboard strip.
    void UpdateScrollBars();
    // Follow one action of the horizontal or vertical scroll bar: a scroll code, and the thumb's
    // position for SB_THUMBTRACK. The thumb moves the view while it is dragged; codes other than
    // line, page, track, top and bottom change nothing.
    void OnHScroll(UINT nSBCode, UINT nPos);
    void OnVScroll(UINT nSBCode, UINT nPos);

    // The cell under a point of the note window; false when it lies outside the loop (the cell
    // is still given, for the caller to bring inside).
    bool PointToCell(int x, int y, int& nStep, int& nRow) const;
    // The note under a point: its start step and row.
    bool FindNoteAt(int x, int y, int& nStep, int& nRow) const;
    // Whether the point lies on the last step of the note under it.
    bool IsOnNoteEnd(int x, int y) const;

    // Drawing into the note window.
    // Every row that shows, from the top note down.
    void PaintRows(CDC* pDC);
    // Row nRow (a note number; below 0 a plain grey band), after removing the play cursor.
    void PaintRow(CDC* pDC, int nRow);
    // Moves the play cursor, an inverted line across the whole window, to step nStep.
    void ShowCursor(CDC* pDC, int nStep);
    // Removes the play cursor if it is drawn.
    void HideCursor(CDC* pDC);

    int m_nTopNote = kNewLoopTopNote;
    int m_nLeftStep = 0;
    // The step the play cursor is drawn at, -1 when it is not drawn.
    int m_nCursorStep = -1;

private:
    // Both scroll bars as this loop sets them, from its length, its view and the window's size.
    LoopScrollBar HorizontalBar() const;
    LoopScrollBar VerticalBar() const;

    CLoop* m_pLoop;
    ILoopViewHost* m_pHost;
};
