// What the note-window benchmarks draw: a note window in a parent, showing a loop of nBars with a
// note of nLength steps starting every nLength steps of every row. User-interface thread.
#pragma once

#include "bench/NoteWindowBenchHost.h"
#include "core/Loop.h"
#include "platform/system/ScrollCodes.h"
#include "ui/NoteWindow.h"

struct CFilledNoteWindow {
    CFilledNoteWindow(int nBars, int nLength, int nVelocity) {
        parent.Create(nullptr, "Bench", 0, RECT{0, 0, 500, 250}, nullptr, 0);
        notes.Create(kNotesRect, &parent);
        notes.SetShownLoop([this] { return &loop; });
        while (loop.m_nBars < nBars)
            loop.AddBar();
        for (int n = 0; n < kNotes; ++n)
            for (int s = 0; s < loop.StepCount(); s += nLength)
                loop.PutCell(s, n, MakeCell(nLength, nVelocity));
        loop.UpdateScrollBars();
    }
    // To the middle of the loop, where every note to the left could reach into the view.
    void ScrollToMiddle() { loop.OnHScroll(SB_THUMBTRACK, static_cast<UINT>(loop.m_nBars * 2)); }

    CWnd parent;
    CNoteWindow notes;
    CBenchHost host{notes};
    CLoop loop{&host};
};
