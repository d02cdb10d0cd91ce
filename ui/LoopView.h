// One loop as the note window shows it: where it is viewed (its top note and left step, kept for
// each loop so that a loop is seen again where it was left when it becomes current again), the
// scroll bars it sets, the cells under a point, its rows painted and its play cursor. The loop
// itself is the model (core/Loop.h); the view only reads it, but for the edits the note window
// makes through Loop().
//
// Grid geometry: a step is 8 pixels wide and a row 12 pixels high, note 127 at the top; row r lies
// at y = (top note - r) x 12 and step s at x = (s - left step) x 8.
//
// The play cursor is a line two pixels wide across the whole window at the step that plays next,
// inverting what lies under it. The view remembers where it is (m_nCursorStep, -1 for none): each
// paint draws it there, a new position moves it, and a repaint the view asks for (a scroll, an
// edit, another loop shown) forgets it until the next position comes.
//
// User-interface thread only. The cells are read without a lock while the step may be reading
// them too; the rows themselves only change on this thread.
#pragma once

#include "ui/LoopViewHost.h"

#include <QRect>

class CLoop;
class CSkinPainter;

constexpr int kStepsPerScrollUnit = 8; // one horizontal scroll unit is a beat
constexpr int kStepWidth = 8;          // pixels
constexpr int kRowHeight = 12;         // pixels
constexpr int kNewLoopTopNote = 64;

// What the user did to a scroll bar: a line or a page back or on, the thumb dragged (to the
// position given), or the bar sent to its start or its end.
enum class EScrollAction { LineBack, LineOn, PageBack, PageOn, Track, ToStart, ToEnd };

class CLoopView {
public:
    // The view of a loop never shown before; loop and host must outlive it (null host: none).
    explicit CLoopView(CLoop& loop, ILoopViewHost* pHost = nullptr);

    CLoop& Loop() const { return *m_pLoop; }

    // Puts this loop's range and view on the shared scroll bars, forgets the play cursor (the
    // caller repaints) and redraws the keyboard strip.
    void UpdateScrollBars();
    // Follow one action of the horizontal or vertical scroll bar; nPos is the thumb's position
    // for Track. The thumb moves the view while it is dragged.
    void OnHScroll(EScrollAction action, int nPos);
    void OnVScroll(EScrollAction action, int nPos);

    // The cell under a point of the note window; false when it lies outside the loop (the cell
    // is still given, for the caller to bring inside).
    bool PointToCell(int x, int y, int& nStep, int& nRow) const;
    // The note under a point: its start step and row.
    bool FindNoteAt(int x, int y, int& nStep, int& nRow) const;
    // Whether the point lies on the last step of the note under it.
    bool IsOnNoteEnd(int x, int y) const;

    // Painting, in the note window's paint: every row that shows and meets rcDirty, from the top
    // note down, then the play cursor.
    void PaintRows(CSkinPainter& painter, const QRect& rcDirty);
    // Row nRow (a note number; below 0 a plain grey band), the part of it in rcDirty.
    void PaintRow(CSkinPainter& painter, int nRow, const QRect& rcDirty);
    // Repaints asked of the host: the whole window, or one row; either forgets the play cursor.
    void RepaintAll();
    void RepaintRow(int nRow);

    // Moves the play cursor to step nStep.
    void ShowCursor(int nStep);
    // Forgets the play cursor, repainting where it was.
    void HideCursor();
    // Where the cursor for a step is drawn.
    QRect CursorRect(int nStep) const;

    int m_nTopNote = kNewLoopTopNote;
    int m_nLeftStep = 0;
    // The step the play cursor is drawn at, -1 when it is not drawn.
    int m_nCursorStep = -1;

private:
    // Both scroll bars as this loop sets them, from its length, its view and the window's size.
    LoopScrollBar HorizontalBar() const;
    LoopScrollBar VerticalBar() const;
    QRect WholeView() const;

    CLoop* m_pLoop;
    ILoopViewHost* m_pHost;
};
