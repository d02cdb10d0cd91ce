// What the main window shows, pixel for pixel, in the states a user sees: at rest, with notes
// and markers of every shade, scrolled to the bottom, the largest numbers, the tempo followed,
// every hot-spot pressed, every velocity button chosen, the play cursor, the settings button
// flashing for input, and several loops playing and cued. The references in screens/ are the
// window as it was drawn before it was written on Qt's widgets, in these same states (pressed.png
// and velocity.png only the parts that differ from rest.png), but for the loop display of what
// plays (in cursor.png and layers.png, which came with it): each state must come out exactly so.
//
// With VX_SCREENS_OUT set to a folder, each state's picture is written there too.
#include "core/Cell.h"
#include "core/Loop.h"
#include "skin/SkinLayout.h"
#include "support/EngineCatchUp.h"
#include "support/ManualTimers.h"
#include "support/ProfileSandbox.h"
#include "support/VirtualMidi.h"
#include "ui/MainWnd.h"
#include "ui/SequencerApp.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

const std::string kReferences = VX_SCREENS_DIR;

void FillPhrase(CLoop& loop) {
    const int chords[4][3] = {{52, 55, 60}, {52, 57, 60}, {53, 57, 60}, {55, 59, 62}};
    const int melody[8] = {64, 62, 64, 60, 62, 60, 59, 62};
    for (int b = 0; b < loop.StepCount() / kStepsPerBeat; ++b) {
        for (int n : chords[b % 4])
            loop.PutCell(b * kStepsPerBeat, n, MakeCell(6, 72));
        for (int h = 0; h < 2; ++h)
            loop.PutCell(b * kStepsPerBeat + h * 4, melody[(2 * b + h) % 8],
                         MakeCell(3, 120 - h * 24));
    }
}

// A note of every shade, the two kinds of marker, a velocity beyond the editor's, a long note
// past the window's right edge and a velocity below the first shade.
void FillMarkers(CLoop& loop) {
    for (int k = 0; k < 10; ++k)
        loop.PutCell(k * 5, 60 - k, MakeCell(3, 12 * (k + 1)));
    loop.PutCell(3, 63, MakeCell(0, 60));
    loop.PutCell(9, 63, MakeCell(0, kNoteOffVelocity));
    loop.PutCell(20, 62, MakeCell(0, 200));
    loop.PutCell(40, 56, MakeCell(40, 100));
    loop.PutCell(60, 52, MakeCell(8, 5));
}

QPoint Centre(const QRect& rc) {
    return QPoint(rc.left() + rc.width() / 2, rc.top() + rc.height() / 2);
}

struct State {
    std::string name;
    std::function<void(CMainWnd&)> setup;
};

class Screenshots : public ::testing::TestWithParam<State> {
public:
protected:
    // The window in the state, as the screen shows it.
    static QImage Shot(const State& state) {
        EnsureQtApplication();
        CProfileSandbox settings;
        settings.SwitchOffWelcome();
        CVirtualMidi midi(0, 0);
        // Playback on a clock driven by hand: the states that play are where the test puts them.
        CManualTimers timers;
        CSequencerApp app;
        EXPECT_TRUE(app.InitInstance());
        CMainWnd& wnd = *app.MainWnd();
        state.setup(wnd);
        const QImage shot = wnd.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Released outside whatever was pressed, so nothing runs.
        wnd.OnMouseMove(QPoint(200, 5));
        wnd.OnLButtonUp(QPoint(200, 5), Qt::NoModifier);
        wnd.Sequencer().StopPlaying();
        if (const char* pszOut = std::getenv("VX_SCREENS_OUT"))
            shot.save(QString::fromStdString(std::string(pszOut) + "/" + state.name + ".png"));
        return shot;
    }
};

// The first pixel where two pictures differ inside (or, with bOutside, outside) a rectangle of
// the first, the second's pixels starting at its top-left corner; "" when there is none.
std::string FirstDifference(const QImage& shot, const QImage& reference, const QRect& rc,
                            bool bOutside = false) {
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            if (rc.contains(x, y) == bOutside)
                continue;
            const QPoint at = bOutside ? QPoint(x, y) : QPoint(x, y) - rc.topLeft();
            if ((shot.pixel(x, y) & 0xFFFFFF) != (reference.pixel(at) & 0xFFFFFF))
                return std::to_string(x) + "," + std::to_string(y);
        }
    return {};
}

QImage Reference(const char* pszName) {
    return QImage(QString::fromStdString(kReferences + "/" + pszName + ".png"))
        .convertToFormat(QImage::Format_RGB32);
}

// A press of a hot-spot changes the window inside its rectangle; the program and tempo buttons
// change their number too, so theirs take the row of both displays. The references keep what
// differs from the window at rest, one rectangle under another.
QRect PressedPart(int i) {
    const SkinRect& rc = kHotSpotRects[i];
    return i >= kProgramDown && i <= kTempoUp ? QRect(9, 60, 300, 32)
                                              : QRect(rc.l, rc.t, rc.r - rc.l, rc.b - rc.t);
}
// Choosing a velocity button changes the row of them.
const QRect kVelocityRow(8, 310, 392, 32);
constexpr int kPressedSpots[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 21, 22, 23, 24};

TEST_P(Screenshots, TheWindowLooksAsItAlwaysHas) {
    const QImage shot = Shot(GetParam());
    const QImage reference = Reference(GetParam().name.c_str());
    ASSERT_FALSE(reference.isNull()) << GetParam().name;
    EXPECT_EQ(FirstDifference(shot, reference, shot.rect()), "");
}

TEST_F(Screenshots, EveryHotSpotPressedLooksAsItAlwaysHas) {
    const QImage rest = Reference("rest");
    const QImage pressed = Reference("pressed");
    int y = 0;
    for (int i : kPressedSpots) {
        const QImage shot =
            Shot({"pressed-" + std::to_string(i), [i](CMainWnd& w) {
                      QTest::mousePress(&w, Qt::LeftButton, {}, Centre(w.m_rcHot[i]));
                  }});
        const QRect part = PressedPart(i);
        EXPECT_EQ(FirstDifference(shot, pressed.copy(QRect(QPoint(0, y), part.size())), part), "")
            << "hot-spot " << i;
        EXPECT_EQ(FirstDifference(shot, rest, part, true), "") << "hot-spot " << i;
        y += part.height();
    }
}

TEST_F(Screenshots, EveryVelocityButtonChosenLooksAsItAlwaysHas) {
    const QImage rest = Reference("rest");
    const QImage chosen = Reference("velocity");
    for (int k = 0; k < 10; ++k) {
        const QImage shot = Shot({"velocity-" + std::to_string(k), [k](CMainWnd& w) {
                                      const QRect& rc = w.m_rcHot[kFirstVelocityHotSpot + k];
                                      QTest::mousePress(&w, Qt::LeftButton, {}, Centre(rc));
                                  }});
        const QImage row =
            chosen.copy(QRect(QPoint(0, k * kVelocityRow.height()), kVelocityRow.size()));
        EXPECT_EQ(FirstDifference(shot, row, kVelocityRow), "") << "velocity button " << k;
        EXPECT_EQ(FirstDifference(shot, rest, kVelocityRow, true), "") << "velocity button " << k;
    }
}

std::vector<State> States() {
    std::vector<State> states{
        {"rest", [](CMainWnd&) {}},
        {"phrase",
         [](CMainWnd& w) {
             w.OnLengthenLoop();
             FillPhrase(w.Sequencer().CurrentLoop());
         }},
        {"markers",
         [](CMainWnd& w) {
             w.OnLengthenLoop();
             w.OnLengthenLoop();
             FillMarkers(w.Sequencer().CurrentLoop());
             w.CurrentView().OnHScroll(EScrollAction::LineOn, 0);
         }},
        {"bottom",
         [](CMainWnd& w) {
             FillMarkers(w.Sequencer().CurrentLoop());
             w.CurrentView().OnVScroll(EScrollAction::ToEnd, 0);
         }},
        {"numbers",
         [](CMainWnd& w) {
             w.Sequencer().SetProgram(127);
             w.Sequencer().SetTempo(kMaxTempo);
         }},
        {"following",
         [](CMainWnd& w) {
             w.Sequencer().SetFollowClock(true);
             w.ShowTempoSource();
         }},
        {"cursor",
         [](CMainWnd& w) {
             w.OnLengthenLoop();
             FillPhrase(w.Sequencer().CurrentLoop());
             w.OnPlayLoop();
             ASSERT_TRUE(WaitForEngine(w.Sequencer().Player()));
             w.m_wndNotes.OnLoopPosition(13);
         }},
        {"activity", [](CMainWnd& w) { w.OnMidiActivity(); }},
        // The main loop (1), a loop cued to take over (2), three layers (3, the current one with
        // a channel and program of its own, 5 cued to leave, 12) and one cued to join (7).
        {"layers",
         [](CMainWnd& w) {
             CSequencer& seq = w.Sequencer();
             while (seq.Bank().Count() < 12)
                 seq.Bank().InsertLoop();
             seq.Bank().SelectLoop(2);
             FillPhrase(seq.CurrentLoop());
             seq.SetLoopChannelAndProgram(2, 10, 33);
             seq.CueLoop(0);
             for (const int i : {2, 4, 11})
                 seq.ToggleLayer(i);
             CManualClock::Active()->Ticks(14); // they join at the first step
             seq.ToggleLayer(4);
             seq.ToggleLayer(6);
             seq.CueLoop(1);
             w.DrainEngineEvents();
         }},
    };
    return states;
}

INSTANTIATE_TEST_SUITE_P(States, Screenshots, ::testing::ValuesIn(States()),
                         [](const auto& testInfo) {
                             std::string name = testInfo.param.name;
                             std::erase(name, '-');
                             return name;
                         });

} // namespace
