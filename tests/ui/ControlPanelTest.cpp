// The control panel: presses on the 25 hot-spots, their pressed look, the auto-repeat of the
// program and tempo buttons, and the commands they run.
#include "core/Loop.h"
#include "midi/MidiOut.h"
#include "platform/system/MidiStatus.h"
#include "platform/system/UiThreadWake.h"
#include "skin/SkinBitmap.h"
#include "skin/SkinFormat.h"
#include "support/AudioClockMidi.h"
#include "support/DialogScript.h"
#include "support/ManualTimers.h"
#include "support/MessageBoxScript.h"
#include "support/ProfileSandbox.h"
#include "support/RunningProgram.h"
#include "support/VirtualMidi.h"
#include "support/system/PumpUiThread.h"
#include "ui/HelpViewer.h"
#include "ui/MainWnd.h"
#include "ui/MidiSettingsDlg.h"
#include "ui/SequencerApp.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kNewSongSpot = 0;
constexpr int kHelpSpot = 4;
constexpr int kProgramDownSpot = 5;
constexpr int kTempoDownSpot = 7;
constexpr int kTempoUpSpot = 8;
constexpr int kLengthenSpot = 10;
constexpr int kPlaySpot = 23;
constexpr int kStopSpot = 24;
QPoint Centre(const QRect& rc) {
    return rc.center();
}

class ControlPanel : public ::testing::Test {
protected:
    void SetUp() override {
        m_pProgram.emplace();
        m_pWnd = m_pProgram->Wnd();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use m_pWnd
        // without a check of their own.
        ASSERT_NE(m_pWnd, nullptr);
    }
    void TearDown() override { m_pProgram.reset(); }

    QPoint At(int nHotSpot) const { return Centre(m_pWnd->m_rcHot[nHotSpot]); }
    QPoint Outside() const { return QPoint(200, 5); } // the title artwork, no hot-spot
    // As the window system delivers the mouse: the window keeps the pointer while the button is
    // held, wherever it goes.
    void Press(QPoint pt, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mousePress(m_pWnd, Qt::LeftButton, modifiers, pt);
    }
    void Move(QPoint pt) {
        QMouseEvent move(QEvent::MouseMove, QPointF(pt), QPointF(m_pWnd->mapToGlobal(pt)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_pWnd, &move);
    }
    void Release(QPoint pt, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseRelease(m_pWnd, Qt::LeftButton, modifiers, pt);
    }
    CSequencer& Seq() const { return m_pWnd->Sequencer(); }
    const CLoop* Playing() const { return Seq().PlayingLoop(); }

    // What the window shows now.
    QImage Shown() const { return m_pWnd->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QRgb Screen(int x, int y) const { return Shown().pixel(x, y) & 0xFFFFFF; }
    static QRgb SkinColour(const CSkinBitmap& skin, int x, int y) {
        return skin.ColourAt(x, y) & 0xFFFFFF;
    }
    // Whether every pixel of rc shows the skin, and whether the ring just outside it shows the
    // other one; returns the first point that does not.
    std::string Differs(const QRect& rc, const CSkinBitmap& inside, const CSkinBitmap& outside) {
        const QImage shown = Shown();
        for (int y = rc.top() - 1; y <= rc.bottom() + 1; ++y) {
            for (int x = rc.left() - 1; x <= rc.right() + 1; ++x) {
                const CSkinBitmap& skin = rc.contains(x, y) ? inside : outside;
                if ((shown.pixel(x, y) & 0xFFFFFF) != SkinColour(skin, x, y))
                    return std::to_string(x) + "," + std::to_string(y);
            }
        }
        return {};
    }

    CProfileSandbox m_settings;
    CVirtualMidi m_midi{1, 1};
    // The engine on a clock driven by hand: each command is taken before the press that gave it
    // returns.
    CManualTimers m_timers;
    CMessageBoxScript m_boxes;
    std::optional<CRunningProgram> m_pProgram;
    // Not owned: the window goes with the running program, so the pointer must not be used once
    // m_pProgram has been reset.
    CMainWnd* m_pWnd = nullptr;
};

// One press of each kind, followed through the pointer's moves to its release.
struct PressCase {
    const char* name;
    int nHotSpot;
    std::vector<bool> moves; // inside (true) or outside for each move after the press
    // Picks only the point of the release; whether the command runs is stated apart, in bCommand.
    bool bReleaseInside;
    bool bCommand; // whether the hot-spot's command runs
};

class ControlPanelPress : public ControlPanel, public ::testing::WithParamInterface<PressCase> {};

TEST_P(ControlPanelPress, TheCommandRunsOnlyForAReleaseInsideWhereThePressBegan) {
    const PressCase& c = GetParam();
    const int nBarsBefore = Seq().CurrentLoop().Bars();
    Press(At(c.nHotSpot));
    EXPECT_EQ(m_pWnd->m_nPressed, c.nHotSpot);
    bool bInside = true;
    for (bool bMoveInside : c.moves) {
        Move(bMoveInside ? At(c.nHotSpot) : Outside());
        bInside = bMoveInside;
        EXPECT_EQ(m_pWnd->m_bPressedInside, bInside);
    }
    Release(c.bReleaseInside ? At(c.nHotSpot) : Outside());
    EXPECT_EQ(m_pWnd->m_nPressed, -1);
    EXPECT_EQ(Seq().CurrentLoop().Bars(), nBarsBefore + (c.bCommand ? 1 : 0));
}

// The pressed flag follows the last move, not the release point: a release reported inside after
// the pointer was seen leaving counts as outside, as the window only knows what it was told.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlPanelPress,
    ::testing::Values(
        PressCase{"ClickInside", kLengthenSpot, {}, true, true},
        PressCase{"LeaveAndReleaseOutside", kLengthenSpot, {false}, false, false},
        PressCase{"LeaveReenterRelease", kLengthenSpot, {false, true}, true, true},
        PressCase{"LeaveTwiceReenterOnce", kLengthenSpot, {false, true, false}, false, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(ControlPanel, APressLooksPressedInsideItsHotSpotOnlyAndAtRestOnceThePointerLeaves) {
    const QRect rc = m_pWnd->m_rcHot[kPlaySpot];
    const CSkinBitmap mainScreen("MainScreen");
    const CSkinBitmap pressedScreen("PressedScreen");
    Press(At(kPlaySpot));
    EXPECT_EQ(Differs(rc, pressedScreen, mainScreen), "");
    Move(Outside());
    EXPECT_EQ(Differs(rc, mainScreen, mainScreen), "");
    Move(At(kPlaySpot));
    EXPECT_EQ(Differs(rc, pressedScreen, mainScreen), "");
    Move(Outside());
    Release(Outside());
    EXPECT_EQ(Playing(), nullptr) << "released outside: play does not start";
}

TEST_F(ControlPanel, TempoHeldUpRepeatsFasterTwiceAndAppliesOnceAtTheRelease) {
    Seq().SetTempo(120);
    m_pWnd->OnPlayLoop();
    Press(At(kTempoUpSpot));
    EXPECT_EQ(Seq().Tempo(), 121) << "a step at the press";
    // The test plays the clock: each timer period in turn, as the timer would fire.
    int nMs = 0;
    std::vector<std::pair<int, int>> shown; // (ms, tempo) after each step
    while (nMs < 2350) {
        ASSERT_TRUE(m_pWnd->m_repeatTimer.isActive());
        nMs += m_pWnd->m_repeatTimer.interval();
        m_pWnd->OnRepeatTimer();
        shown.emplace_back(nMs, Seq().Tempo());
    }
    auto tempoAt = [&](int nAtMs) {
        for (const auto& [ms, tempo] : shown)
            if (ms == nAtMs)
                return tempo;
        return -1;
    };
    EXPECT_EQ(tempoAt(800), 125);
    EXPECT_EQ(tempoAt(2300), 140);
    EXPECT_EQ(tempoAt(2350), 141);
    ASSERT_EQ(Playing(), &Seq().CurrentLoop());
    EXPECT_EQ(Seq().Player().Tempo(), 120) << "nothing re-timed while held";
    Release(At(kTempoUpSpot));
    ASSERT_EQ(Playing(), &Seq().CurrentLoop());
    EXPECT_EQ(Seq().Player().Tempo(), 141);
    EXPECT_FALSE(m_pWnd->m_repeatTimer.isActive()) << "the repeat stops at the release";
    Seq().StopPlaying();
}

TEST_F(ControlPanel, ProgramAndTempoWrapAndTheProgramGoesOutOnceOnlyWhenReleasedInside) {
    Seq().SetProgram(0);
    m_midi->ClearSent(0);
    Press(At(kProgramDownSpot));
    EXPECT_EQ(Seq().Program(), 127);
    Release(At(kProgramDownSpot));
    EXPECT_EQ(m_midi.Messages(), std::vector<MidiMessage>{MidiMessage::ProgramChange(1, 127)});

    m_midi->ClearSent(0);
    Press(At(kProgramDownSpot));
    Move(Outside());
    Release(Outside());
    EXPECT_EQ(Seq().Program(), 126) << "the number stays changed";
    EXPECT_TRUE(m_midi.Messages().empty()) << "released outside: nothing sent";

    Seq().SetTempo(kMaxTempo);
    Press(At(kTempoUpSpot));
    Release(At(kTempoUpSpot));
    EXPECT_EQ(Seq().Tempo(), kMinTempo);
    Press(At(kTempoDownSpot));
    Release(At(kTempoDownSpot));
    EXPECT_EQ(Seq().Tempo(), kMaxTempo);
}

TEST_F(ControlPanel, ANumberChangedRepaintsItsDisplayAloneAsAFullPaintShowsIt) {
    const QRect rc(kProgramNumberRect.l, kProgramNumberRect.t,
                   kProgramNumberRect.r - kProgramNumberRect.l,
                   kProgramNumberRect.b - kProgramNumberRect.t);
    Seq().SetProgram(7);
    m_pWnd->repaint();
    const QImage painted7 = Shown().copy(rc);
    Seq().SetProgram(127);
    // Only the display is asked for; what the window shows there is what a paint of it all shows.
    m_pWnd->DrawProgram();
    const QImage shown127 = Shown().copy(rc);
    EXPECT_NE(shown127, painted7) << "the number is written";
    Seq().SetProgram(7);
    m_pWnd->DrawProgram();
    EXPECT_EQ(Shown().copy(rc), painted7) << "127 wiped, 7 written as a paint writes it";
}

TEST_F(ControlPanel, VelocityButtonsChooseAtThePressWithoutCapture) {
    const struct {
        int nHotSpot;
        int nVelocity;
    } cases[] = {{11, 12}, {20, 120}, {16, 72}};
    for (const auto& c : cases) {
        Press(At(c.nHotSpot));
        EXPECT_EQ(m_pWnd->m_wndNotes.m_nNewVelocity, c.nVelocity) << c.nHotSpot;
        EXPECT_EQ(m_pWnd->m_nVelocityButton, c.nHotSpot - kFirstVelocityHotSpot);
        EXPECT_EQ(m_pWnd->m_nPressed, -1);
        Release(At(c.nHotSpot));
    }
}

TEST_F(ControlPanel, TheSelectedVelocityButtonPaintsPressedAndTheOthersAtRest) {
    const CSkinBitmap mainScreen("MainScreen");
    const CSkinBitmap pressedScreen("PressedScreen");
    Press(At(20));
    Release(At(20));
    EXPECT_EQ(Differs(m_pWnd->m_rcHot[20], pressedScreen, mainScreen), "");
    for (int i = kFirstVelocityHotSpot; i < 20; ++i)
        EXPECT_EQ(Differs(m_pWnd->m_rcHot[i], mainScreen, mainScreen), "") << i;
}

TEST_F(ControlPanel, APressEndsWithoutItsCommandOrItsRepeatWhenTheWindowLosesThePointer) {
    Seq().SetTempo(120);
    Press(At(kTempoUpSpot));
    ASSERT_EQ(Seq().Tempo(), 121);
    // Another window becomes the active one, as when a program grabs the pointer.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QEvent deactivated(QEvent::ActivationChange);
    QApplication::sendEvent(m_pWnd, &deactivated);
    EXPECT_EQ(m_pWnd->m_nPressed, -1);
    EXPECT_FALSE(m_pWnd->m_repeatTimer.isActive()) << "no repeat left running";
    Release(At(kTempoUpSpot));
    EXPECT_EQ(Seq().Tempo(), 121);
    EXPECT_EQ(Seq().Player().Tempo(), 120) << "nothing re-timed";
}

TEST_F(ControlPanel, PlayStartsTheCurrentLoopAndStopSwitchesItsNotesOff) {
    Seq().CurrentLoop().PutCell(0, 60, MakeCell(8, 100));
    Press(At(kPlaySpot));
    Release(At(kPlaySpot));
    EXPECT_EQ(Playing(), &Seq().CurrentLoop());
    Press(At(kStopSpot));
    Release(At(kStopSpot));
    EXPECT_EQ(Playing(), nullptr);
    // Stop with nothing playing does nothing.
    Press(At(kStopSpot));
    Release(At(kStopSpot));
    EXPECT_EQ(Playing(), nullptr);
}

TEST_F(ControlPanel, HelpOpensOnTheHelpButtonAndClosesWithTheWindow) {
    Press(At(kHelpSpot));
    Release(At(kHelpSpot));
    EXPECT_TRUE(IsHelpShowing());
    m_pWnd->close();
    EXPECT_FALSE(IsHelpShowing());
}

TEST_F(ControlPanel, MidiInputFlashesTheSettingsButtonOneMessageAtATime) {
    const CSkinBitmap mainScreen("MainScreen");
    const QRect rc = m_pWnd->m_rcHot[3];
    const QPoint pt = Centre(rc);
    const QRgb rest = Screen(pt.x(), pt.y());
    ASSERT_EQ(rest, SkinColour(mainScreen, pt.x(), pt.y()));
    // A message on another channel counts too: the mark shows that MIDI arrives at all. The
    // engine judges it on its clock's thread as it comes and tells the window, which shows it
    // when it drains.
    ASSERT_TRUE(Seq().SelectMidiIn(0));
    const MidiMessage noteOnChannel6 = MidiMessage::NoteOn(6, 60, 64);
    ASSERT_TRUE(m_midi->Inject(0, noteOnChannel6));
    EXPECT_TRUE(PumpUiThreadUntil([&] { return Screen(pt.x(), pt.y()) == (rest ^ 0xFFFFFF); }, 5s))
        << "inverted after one message";
    EXPECT_EQ(Screen(rc.left() - 1, pt.y()), SkinColour(mainScreen, rc.left() - 1, pt.y()));
    ASSERT_TRUE(m_midi->Inject(0, noteOnChannel6));
    EXPECT_TRUE(PumpUiThreadUntil([&] { return Differs(rc, mainScreen, mainScreen).empty(); }, 5s))
        << "as before after two";
}

TEST_F(ControlPanel, F1OpensTheHelpFromTheNoteWindow) {
    QTest::keyClick(&m_pWnd->m_wndNotes, Qt::Key_F1);
    EXPECT_TRUE(IsHelpShowing());
    CloseHelp();
}

// While the question a button asked is open, the button shows at rest: the press is over.
TEST_F(ControlPanel, NoButtonShowsPressedWhileTheQuestionItAskedIsOpen) {
    const CSkinBitmap mainScreen("MainScreen");
    Seq().CurrentLoop().PutCell(0, 60, MakeCell(4, 60));
    for (int nSpot : {kNewSongSpot, 1 /* open */}) {
        std::string strLook = "not asked";
        int nPressed = 0;
        m_boxes.WhenAsked([&] {
            nPressed = m_pWnd->m_nPressed;
            strLook = Differs(m_pWnd->m_rcHot[nSpot], mainScreen, mainScreen);
        });
        m_boxes.Answer(EAnswer::Cancel);
        Press(At(nSpot));
        Release(At(nSpot));
        EXPECT_EQ(nPressed, -1) << nSpot;
        EXPECT_EQ(strLook, "") << "hot-spot " << nSpot << " drawn pressed under its question";
    }
    m_boxes.WhenAsked({});
}

TEST_F(ControlPanel, NewSongAsksAndAReleaseAfterTheQuestionLeavesThePanelIdle) {
    Seq().CurrentLoop().PutCell(0, 60, MakeCell(4, 60));
    m_boxes.Answer(EAnswer::Cancel); // the changes unsaved stay
    Press(At(kNewSongSpot));
    Release(At(kNewSongSpot));
    ASSERT_EQ(m_boxes.AskedBoxes().size(), 1u);
    EXPECT_EQ(m_boxes.AskedBoxes()[0].pParent, m_pWnd) << "asked over the window";
    EXPECT_EQ(std::as_const(Seq().CurrentLoop()).CellAt(0, 60), MakeCell(4, 60));
    EXPECT_EQ(m_pWnd->m_nPressed, -1);
}

} // namespace

namespace {

// The program with its output on a sound server's audio clock, so that the engine hears the MIDI
// clock's bytes in the clock's cycles and works out the tempo they beat.
class ControlPanelFollowing : public ControlPanel {
protected:
    // Chosen unlike the 120 beats heard later, so the display shows which of the two tempos it
    // took.
    static constexpr int kSetTempo = 100;

    // The tempo display's pixels.
    QImage TempoPixels() const {
        return Shown().copy(kTempoNumberRect.l, kTempoNumberRect.t,
                            kTempoNumberRect.r - kTempoNumberRect.l,
                            kTempoNumberRect.b - kTempoNumberRect.t);
    }
    // The display as it shows a tempo set, without following.
    QImage ShownAsSet(int nTempo) {
        const bool bFollow = Seq().FollowClock();
        Seq().SetFollowClock(false);
        Seq().SetTempo(nTempo);
        m_pWnd->DrawTempo();
        QImage pixels = TempoPixels();
        Seq().SetFollowClock(bFollow);
        return pixels;
    }
    // Clocks at a steady tempo for nBeats beats, all in one cycle of the audio clock.
    void HearClocks(int nBeatsPerMinute, int nBeats) {
        constexpr int kClocksPerBeat = 24;
        constexpr std::int64_t kFramesPerMinute = CManualClock::kSampleRate * 60;
        const std::int64_t nInterval = kFramesPerMinute / (kClocksPerBeat * nBeatsPerMinute);
        CManualClock& clock = m_jack.Clock();
        std::vector<TimedMidiMessage> clocks;
        for (int i = 0; i < nBeats * kClocksPerBeat; ++i)
            clocks.push_back(
                {clock.Now() + 1 + i * nInterval, MidiMessage::Status(MidiStatus::kClock)});
        clock.RunCycle(nBeats * kClocksPerBeat * nInterval + 1, clocks);
    }
    // The button pressed, held for a few repeats and released inside, as a user clicks it.
    void ClickAndHold(int nHotSpot) {
        Press(At(nHotSpot));
        for (int i = 0; i < 3; ++i)
            m_pWnd->OnRepeatTimer();
        Release(At(nHotSpot));
    }
    // The refresh of the tempo followed: its period, 0 when it does not run.
    int FollowTimer() const {
        return m_pWnd->m_followedTempoTimer.isActive() ? m_pWnd->m_followedTempoTimer.interval()
                                                       : 0;
    }

    // As a member of the derived fixture it is built after the base's MIDI setup but before SetUp
    // starts the program, and it is gone before the base's members are.
    CAudioClockMidi m_jack;
};

TEST_F(ControlPanelFollowing, TheTempoDisplayShowsTheTempoHeardAndTheTempoButtonsChangeNothing) {
    const QImage shown120 = ShownAsSet(120);
    const QImage shownSet = ShownAsSet(kSetTempo);
    ASSERT_NE(shown120, shownSet);

    Seq().SetFollowClock(true);
    m_pWnd->ShowTempoSource();
    EXPECT_EQ(FollowTimer(), kFollowedTempoMs);
    EXPECT_EQ(m_pWnd->TempoText(), "---") << "no clock heard yet";
    const QImage shownNone = TempoPixels();
    EXPECT_NE(shownNone, shownSet) << "the tempo as set would pass for the one playing";

    HearClocks(120, 2);
    ASSERT_EQ(Seq().FollowedTempo(), 120);
    m_pWnd->OnFollowedTempoTimer();
    EXPECT_EQ(TempoPixels(), shown120) << "shown at the next refresh";

    const CSkinBitmap mainScreen("MainScreen");
    const CSkinBitmap pressedScreen("PressedScreen");
    for (int nSpot : {kTempoUpSpot, kTempoDownSpot}) {
        Press(At(nSpot));
        EXPECT_EQ(Differs(m_pWnd->m_rcHot[nSpot], pressedScreen, mainScreen), "")
            << "the button still looks pressed";
        Release(At(nSpot));
        ClickAndHold(nSpot);
        EXPECT_EQ(Seq().Tempo(), kSetTempo) << nSpot;
        EXPECT_EQ(TempoPixels(), shown120) << nSpot;
    }

    // Following ends through the settings dialog: the tempo as set shows again, kept as it was.
    CDialogScript dialogs;
    dialogs.Then([](QDialog& d) {
        CDialogScript::Child<QCheckBox>(d, CMidiSettingsDlg::IDC_FOLLOW_CLOCK)->setChecked(false);
        CDialogScript::Click(d, "1");
    });
    m_pWnd->OnMidiSettings();
    EXPECT_FALSE(Seq().FollowClock());
    EXPECT_EQ(FollowTimer(), 0) << "no refresh once following ends";
    EXPECT_EQ(TempoPixels(), shownSet);
    ClickAndHold(kTempoUpSpot);
    EXPECT_EQ(Seq().Tempo(), kSetTempo + 4) << "the buttons work again";
}

TEST_F(ControlPanelFollowing, TheRefreshStopsItselfWhenFollowingEndedUntold) {
    const QImage shownSet = ShownAsSet(kSetTempo);
    Seq().SetJackTransport(TransportMode::Follow);
    m_pWnd->ShowTempoSource();
    ASSERT_EQ(FollowTimer(), kFollowedTempoMs);
    EXPECT_NE(TempoPixels(), shownSet);
    Seq().SetJackTransport(TransportMode::Off);
    m_pWnd->OnFollowedTempoTimer();
    EXPECT_EQ(FollowTimer(), 0);
    EXPECT_EQ(TempoPixels(), shownSet);
}

} // namespace
