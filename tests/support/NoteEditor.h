// A note window of the main window's size showing one loop, driven by the mouse messages a user's
// drags deliver (sent to the window, so through its real handlers), with the cells it leaves
// listed for comparison. The editor's player plays on its own deadline clock (or the manual one a
// test installed) and tells the play position in its events, which reach the window through a
// pump, as the main window's do.
//
// User-interface thread, but for the engine, which wakes the pump from its thread.
#pragma once

#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "platform/system/DeadlineClock.h"
#include "platform/windowing/UiThread.h"
#include "platform/windowing/Wnd.h"
#include "ui/EngineEventPump.h"
#include "ui/LoopView.h"
#include "ui/LoopViewHost.h"
#include "ui/NoteWindow.h"

#include <ostream>
#include <utility>
#include <vector>

// Stands in for the main window around a lone note window: its size and its repaints.
class CLoneNoteWindowHost final : public ILoopViewHost {
public:
    static constexpr int kWidth = 455;  // pixels
    static constexpr int kHeight = 192; // pixels

    explicit CLoneNoteWindowHost(CWnd& wnd) : m_wnd(wnd) {}
    int ViewWidth() const override { return kWidth; }
    int ViewHeight() const override { return kHeight; }
    void InvalidateNotes() override { m_wnd.InvalidateRect(nullptr, FALSE); }

private:
    CWnd& m_wnd;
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
        m_parent.Create(nullptr, "Editor", WS_SYSMENU, RECT{0, 0, 500, 250}, nullptr, 0);
        m_notes.Create(RECT{0, 0, CLoneNoteWindowHost::kWidth, CLoneNoteWindowHost::kHeight},
                       &m_parent);
        m_notes.SetShownLoop([this] { return &m_view; }, [this] { return m_player.PlayingLoop(); });
        m_view.UpdateScrollBars();
    }

    // The middle of a cell's box on screen, in the window's client coordinates.
    POINT At(int nStep, int nRow) const {
        return POINT{(nStep - m_view.m_nLeftStep) * kStepWidth + kStepWidth / 2,
                     (m_view.m_nTopNote - nRow) * kRowHeight + kRowHeight / 2};
    }
    static LPARAM Pack(POINT pt) {
        return MAKELPARAM(static_cast<int>(pt.x), static_cast<int>(pt.y));
    }
    void Press(POINT pt) { m_notes.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Pack(pt)); }
    void Move(POINT pt) { m_notes.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Pack(pt)); }
    void Hover(POINT pt) { m_notes.SendMessage(WM_MOUSEMOVE, 0, Pack(pt)); }
    void Release(POINT pt) { m_notes.SendMessage(WM_LBUTTONUP, 0, Pack(pt)); }
    void RightClick(POINT pt) { m_notes.SendMessage(WM_RBUTTONUP, 0, Pack(pt)); }
    // Bars added as the main window adds them: the view kept in the new range, and repainted.
    void Lengthen(int nBars) {
        while (m_loop.Bars() < nBars) {
            m_loop.AddBar();
            m_view.UpdateScrollBars();
            m_host.InvalidateNotes();
        }
    }

    // Every cell that is not empty, row by row from row 0, in step order.
    std::vector<PlacedCell> Cells() const {
        std::vector<PlacedCell> cells;
        for (int n = 0; n < kNotes; ++n)
            for (int s = 0; s < m_loop.StepCount(); ++s)
                if (const CELL cell = std::as_const(m_loop).CellAt(s, n); cell != 0)
                    cells.push_back({s, n, cell});
        return cells;
    }

    CWnd m_parent;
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
                m_notes.SendMessage(WM_LOOP_POSITION, static_cast<WPARAM>(event.nValue), 0);
    }
};
