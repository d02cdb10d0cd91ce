// Draws the screenshot the software centres show: the real main window, drawn offscreen, with a
// short phrase in the current loop's grid (chords on the beats under a melody). The program's own
// window, application object and painting make it; only the MIDI devices and the settings are the
// build's own (no device, a settings file in the build tree), so that the machine that builds is
// neither heard nor changed. Usage: vx_make_screenshot <output.png> <settings folder>
#include "core/Cell.h"
#include "core/Loop.h"
#include "tools/BuildProfile.h"
#include "tools/NoMidiDevices.h"
#include "ui/MainWnd.h"
#include "ui/NoteWindow.h"
#include "ui/SequencerApp.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <array>
#include <cstdio>
#include <memory>

namespace {

// The window is drawn at twice its size, its pixels kept sharp, to be seen well in a software
// centre's page.
constexpr int kScale = 2;
constexpr int kStepsPerBeat = 8;
constexpr int kChordLength = 6;  // steps
constexpr int kMelodyLength = 3; // steps
constexpr int kChordVelocity = 6 * CNoteWindow::kVelocityStep;
constexpr int kMelodyVelocity = 10 * CNoteWindow::kVelocityStep;
constexpr int kAccentDrop = 2 * CNoteWindow::kVelocityStep; // softer melody notes off the beat

// One chord a beat, three notes each, within the rows a new loop's view shows (64 down to 49).
constexpr std::array<std::array<int, 3>, 4> kChords{{
    {52, 55, 60}, // C
    {52, 57, 60}, // A minor
    {53, 57, 60}, // F
    {55, 59, 62}, // G
}};
// The melody: a note every half beat, from the top of the view.
constexpr std::array<int, 8> kMelody{64, 62, 64, 60, 62, 60, 59, 62};

void FillPhrase(CLoop& loop) {
    const int nBeats = loop.StepCount() / kStepsPerBeat;
    for (int nBeat = 0; nBeat < nBeats; ++nBeat) {
        const int nStep = nBeat * kStepsPerBeat;
        for (int nNote : kChords[nBeat % kChords.size()])
            loop.PutCell(nStep, nNote, MakeCell(kChordLength, kChordVelocity));
        for (int nHalf = 0; nHalf < 2; ++nHalf) {
            const int nNote = kMelody[(2 * nBeat + nHalf) % kMelody.size()];
            const int nVelocity = kMelodyVelocity - nHalf * kAccentDrop;
            loop.PutCell(nStep + nHalf * kStepsPerBeat / 2, nNote,
                         MakeCell(kMelodyLength, nVelocity));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <output.png> <settings folder>\n", argv[0]);
        return 2;
    }
    PrepareQtApplication();
    QApplication app(argc, argv);
    const CBuildProfile profile(argv[2]);
    if (!profile.Ok()) {
        std::fprintf(stderr, "%s: cannot write settings in %s\n", argv[0], argv[2]);
        return 1;
    }
    SetMidiBackend(std::make_shared<CNoMidiDevices>());
    CSequencerApp theApp;
    if (!theApp.InitInstance())
        return 1;
    CMainWnd* pWnd = theApp.MainWnd();
    // Two bars, as the bar button makes them, so that the phrase runs past the grid's right edge.
    pWnd->OnLengthenLoop();
    FillPhrase(pWnd->Sequencer().CurrentLoop());
    const QImage window = pWnd->grab().toImage();
    const QImage shot =
        window.scaled(window.size() * kScale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return shot.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
