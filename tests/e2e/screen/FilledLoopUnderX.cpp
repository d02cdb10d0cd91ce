// Test-only: the real program (application object, welcome dialog, main window) with loop 0
// filled and playing, for screenshots on a real X server. The loop is filled in code before the
// event loop starts, and plays to a virtual device: this is about what the window shows, on any
// machine, sound card or not.
#include "core/Loop.h"
#include "support/system/VirtualMidiBackend.h"
#include "ui/LoopView.h"
#include "ui/MainWnd.h"
#include "ui/NoteWindow.h"
#include "ui/SequencerApp.h"

#include <QApplication>

#include <memory>

namespace {

constexpr int kTempo = kMinTempo;  // 250 ms a step, so screenshots a second apart differ
constexpr int kNoteSpacing = 2;    // steps from one note's start to the next
constexpr int kNoteLength = 3;     // steps: each note overlaps the next
constexpr int kVelocityBands = 10; // one note of each in turn
constexpr int kRowsShown = 16;     // rows of a new loop's view: 64 down to 49

// A falling run of notes across the rows on screen, in every velocity, with a marker and a
// note-off marker on the top row.
void Fill(CLoop& loop) {
    constexpr int kVelocityStep = CNoteWindow::kVelocityStep;
    for (int s = 0, i = 0; s < loop.StepCount(); s += kNoteSpacing, ++i) {
        const int nRow = kNewLoopTopNote - i % kRowsShown;
        loop.PutCell(s, nRow, MakeCell(kNoteLength, kVelocityStep * (i % kVelocityBands + 1)));
    }
    loop.PutCell(5, kNewLoopTopNote, MakeCell(0, kVelocityStep * kVelocityBands));
    loop.PutCell(9, kNewLoopTopNote, MakeCell(0, kNoteOffVelocity));
}

} // namespace

int main(int argc, char** argv) {
    PrepareQtApplication();
    QApplication app(argc, argv);
    auto pMidi = std::make_shared<CVirtualMidiBackend>();
    pMidi->AddOutput("Screen test output");
    SetMidiBackend(pMidi);
    CSequencerApp theApp;
    if (!theApp.InitInstance())
        return 1;
    CMainWnd* pWnd = theApp.MainWnd();
    CSequencer& sequencer = pWnd->Sequencer();
    Fill(sequencer.CurrentLoop());
    pWnd->CurrentView().RepaintAll();
    sequencer.SetTempo(kTempo);
    sequencer.PlayCurrentLoop();
    return QApplication::exec();
}
