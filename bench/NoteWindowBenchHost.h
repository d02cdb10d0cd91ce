// What the note-window benchmarks give their loops' views: a 455 x 192 view, the note window's size
// with 16-pixel scroll bars, invalidated as the real view is. User-interface thread.
#pragma once

#include "platform/windowing/Wnd.h"
#include "ui/LoopViewHost.h"

constexpr RECT kNotesRect{0, 0, 455, 192};

class CBenchHost final : public ILoopViewHost {
public:
    explicit CBenchHost(CWnd& wnd) : m_wnd(wnd) {}
    int ViewWidth() const override { return kNotesRect.right; }
    int ViewHeight() const override { return kNotesRect.bottom; }
    void InvalidateNotes() override { m_wnd.InvalidateRect(nullptr, FALSE); }

private:
    CWnd& m_wnd;
};
