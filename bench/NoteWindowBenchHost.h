// What the note-window benchmarks give their loops' views: a 455 x 192 view, the note window's size
// with 16-pixel scroll bars, repainted as the real view is. User-interface thread.
#pragma once

#include "ui/LoopViewHost.h"
#include "ui/NoteWindow.h"

#include <QRect>

constexpr QRect kNotesRect{0, 0, 455, 192};

class CBenchHost final : public ILoopViewHost {
public:
    explicit CBenchHost(CNoteWindow& wnd) : m_wnd(wnd) {}
    int ViewWidth() const override { return kNotesRect.width(); }
    int ViewHeight() const override { return kNotesRect.height(); }
    void InvalidateNotes(const QRect& rc) override { m_wnd.update(rc); }

private:
    CNoteWindow& m_wnd;
};
