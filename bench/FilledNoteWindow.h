// What the note-window benchmarks draw: a note window in a parent, showing a loop of nBars with a
// note of nLength steps starting every nLength steps of every row. User-interface thread.
#pragma once

#include "bench/NoteWindowBenchHost.h"
#include "core/Loop.h"
#include "platform/system/ScrollCodes.h"
#include "ui/LoopView.h"
#include "ui/NoteWindow.h"

struct CFilledNoteWindow {
    CFilledNoteWindow(int nBars, int nLength, int nVelocity) {
        parent.Create(nullptr, "Bench", 0, RECT{0, 0, 500, 250}, nullptr, 0);
        notes.Create(kNotesRect, &parent);
        // Nothing plays here: the window never draws a play cursor.
        notes.SetShownLoop([this] { return &view; }, []() -> const CLoop* { return nullptr; });
        while (loop.Bars() < nBars)
            loop.AddBar();
        for (int n = 0; n < kNotes; ++n)
            for (int s = 0; s < loop.StepCount(); s += nLength)
                loop.PutCell(s, n, MakeCell(nLength, nVelocity));
        view.UpdateScrollBars();
    }
    // To the middle of the loop, where every note to the left could reach into the view.
    void ScrollToMiddle() { view.OnHScroll(SB_THUMBTRACK, static_cast<UINT>(loop.Bars() * 2)); }

    CWnd parent;
    CNoteWindow notes;
    CBenchHost host{notes};
    CLoop loop;
    CLoopView view{loop, &host};
};
