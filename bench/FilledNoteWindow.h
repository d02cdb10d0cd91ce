// What the note-window benchmarks draw: a note window on screen (offscreen), showing a loop of
// nBars with a note of nLength steps starting every nLength steps of every row. Its repaints are
// the toolkit's: asked for with update, painted when the events are processed. User-interface
// thread.
#pragma once

#include "bench/NoteWindowBenchHost.h"
#include "core/Loop.h"
#include "ui/LoopView.h"
#include "ui/NoteWindow.h"

#include <QApplication>

struct CFilledNoteWindow {
    CFilledNoteWindow(int nBars, int nLength, int nVelocity) {
        notes.setGeometry(kNotesRect);
        // Nothing plays here: the window never draws a play cursor.
        notes.SetShownLoop([this] { return &view; }, []() -> const CLoop* { return nullptr; });
        while (loop.Bars() < nBars)
            loop.AddBar();
        for (int n = 0; n < kNotes; ++n)
            for (int s = 0; s < loop.StepCount(); s += nLength)
                loop.PutCell(s, n, MakeCell(nLength, nVelocity));
        view.UpdateScrollBars();
        notes.show();
        Flush();
    }
    // To the middle of the loop, where every note to the left could reach into the view.
    void ScrollToMiddle() {
        view.OnHScroll(EScrollAction::Track, loop.Bars() * 2);
        Flush();
    }
    // The repaints asked for, painted.
    static void Flush() { QApplication::processEvents(); }

    CNoteWindow notes;
    CBenchHost host{notes};
    CLoop loop;
    CLoopView view{loop, &host};
};
