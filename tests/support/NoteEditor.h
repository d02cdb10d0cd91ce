// A note window of the main window's size showing one loop, driven by the mouse events a user's
// drags deliver (through its real handlers), with the cells it leaves listed for comparison. The
// editor's player plays on its own deadline clock (or the manual one a test installed) and tells
// the play position in its events, which reach the window through a pump, as the main window's
// do.
//
// User-interface thread, but for the engine, which wakes the pump from its thread.
#pragma once

#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "platform/system/DeadlineClock.h"
#include "ui/EngineEventPump.h"
#include "ui/LoopView.h"
#include "ui/LoopViewHost.h"
#include "ui/NoteWindow.h"
#include "ui/SequencerApp.h"
#include "ui/UiThreadWakeNotifier.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <ostream>
#include <utility>
#include <vector>

// Stands in for the main window around a lone note window: its size and its repaints.
class CLoneNoteWindowHost final : public ILoopViewHost {
public:
    static constexpr int kWidth = 455;  // pixels
    static constexpr int kHeight = 192; // pixels

    explicit CLoneNoteWindowHost(CNoteWindow& wnd) : m_wnd(wnd) {}
    int ViewWidth() const override { return kWidth; }
    int ViewHeight() const override { return kHeight; }
    void InvalidateNotes(const QRect& rc) override {
        m_wnd.update(rc);
        ++m_nRepaints;
    }
    int m_nRepaints = 0;

private:
    CNoteWindow& m_wnd;
};

// A cell of the grid that is not empty.
struct PlacedCell {
    int nStep;
    int nRow;
    CELL cell;
    bool operator==(const PlacedCell&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const PlacedCell& c) {
    return os << "{step " << c.nStep << ", row " << c.nRow << ", length " << CellLength(c.cell)
              << ", velocity " << CellVelocity(c.cell) << "}";
}

class CNoteEditor {
public:
    CNoteEditor() {
        EnsureQtApplication();
        EnsureUiThreadWakeNotifier();
        m_notes.setGeometry(0, 0, CLoneNoteWindowHost::kWidth, CLoneNoteWindowHost::kHeight);
        m_notes.SetShownLoop([this] { return &m_view; }, [this] { return m_player.PlayingLoop(); });
        m_view.UpdateScrollBars();
        m_notes.show();
    }

    // The middle of a cell's box on screen, in the window's coordinates.
    QPoint At(int nStep, int nRow) const {
        return QPoint((nStep - m_view.m_nLeftStep) * kStepWidth + kStepWidth / 2,
                      (m_view.m_nTopNote - nRow) * kRowHeight + kRowHeight / 2);
    }
    void Press(QPoint pt, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mousePress(&m_notes, Qt::LeftButton, modifiers, pt);
    }
    void Move(QPoint pt, Qt::KeyboardModifiers modifiers = {}) {
        SendMove(pt, Qt::LeftButton, modifiers);
    }
    void Hover(QPoint pt, Qt::KeyboardModifiers modifiers = {}) {
        SendMove(pt, Qt::NoButton, modifiers);
    }
    void Release(QPoint pt) { QTest::mouseRelease(&m_notes, Qt::LeftButton, {}, pt); }
    void RightClick(QPoint pt) { QTest::mouseClick(&m_notes, Qt::RightButton, {}, pt); }
    // Bars added as the main window adds them: the view kept in the new range, and repainted.
    void Lengthen(int nBars) {
        while (m_loop.Bars() < nBars) {
            m_loop.AddBar();
            m_view.UpdateScrollBars();
            m_view.RepaintAll();
        }
    }
    // What the window shows now.
    QImage Shown() { return m_notes.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Every cell that is not empty, row by row from row 0, in step order.
    std::vector<PlacedCell> Cells() const {
        std::vector<PlacedCell> cells;
        for (int n = 0; n < kNotes; ++n)
            for (int s = 0; s < m_loop.StepCount(); ++s)
                if (const CELL cell = std::as_const(m_loop).CellAt(s, n); cell != 0)
                    cells.push_back({s, n, cell});
        return cells;
    }

    CNoteWindow m_notes;
    CLoneNoteWindowHost m_host{m_notes};
    CLoop m_loop;
    CLoopView m_view{m_loop, &m_host};
    CDeadlineClock m_clock;
    // The play positions to the note window, as the main window shows them.
    CEngineEventPump m_pump{[this] { ShowPositions(); }};
    CEngineEvents m_events{&m_pump};
    // After the loop it plays and the clock it plays on, so that it stops first.
    CLoopPlayer m_player{InstalledTimerClock() ? InstalledTimerClock() : &m_clock, &m_events};

private:
    void ShowPositions() {
        EngineEvent event;
        while (m_events.Take(event))
            if (event.kind == EngineEvent::Kind::Position)
                m_notes.OnLoopPosition(event.nValue);
    }
    // A move as the window system delivers it, with the buttons held.
    void SendMove(QPoint pt, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
        QMouseEvent event(QEvent::MouseMove, QPointF(pt), QPointF(m_notes.mapToGlobal(pt)),
                          Qt::NoButton, buttons, modifiers);
        QApplication::sendEvent(&m_notes, &event);
    }
};
