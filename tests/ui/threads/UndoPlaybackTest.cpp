// Undo and redo into the loop that the real timer plays at the fastest tempo, in the running
// program: drags and deletes in the note window, bars more and less, pastes, loops inserted and
// deleted, each undone and redone by the keys at random while the step reads the same cells on
// the timer thread, and cues to another loop and back. Run under ThreadSanitizer too. Whatever
// the step played meanwhile, every note it switched on is switched off by the end.
#include "core/Loop.h"
#include "support/HoldKey.h"
#include "support/MessageBoxScript.h"
#include "support/NoteBalance.h"
#include "support/ProfileSandbox.h"
#include "support/RunningProgram.h"
#include "support/VirtualMidi.h"
#include "ui/MainWnd.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <random>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr UINT kCtrlY = 25;
constexpr UINT kCtrlZ = 26;
constexpr UINT kCtrlV = 22;

int NoteOns(const std::vector<DWORD>& messages) {
    return static_cast<int>(std::count_if(messages.begin(), messages.end(),
                                          [](DWORD dwMsg) { return (dwMsg & 0xF0) == 0x90; }));
}

class UndoUnderPlayback : public ::testing::Test {
protected:
    // The rows the drags work in, all in view (the top note is 64, 16 rows show).
    static constexpr int kLowRow = 50;
    static constexpr int kRows = 14;

    void SetUp() override {
        m_program.emplace();
        m_pWnd = m_program->Wnd();
        ASSERT_NE(m_pWnd, nullptr);
        ASSERT_TRUE(m_pWnd->SelectMidiOut(0));
    }
    void TearDown() override { m_program.reset(); }

    CSequencer& Seq() const { return m_pWnd->Sequencer(); }
    void Pump() { QCoreApplication::processEvents(); }
    LPARAM Random(std::mt19937& random) const {
        const CLoopView& view = m_pWnd->CurrentView();
        const int nStep = static_cast<int>(random() % (kStepsPerBar + 4)); // a few past the end
        const int nRow = kLowRow + static_cast<int>(random() % kRows);
        return MAKELPARAM((nStep - view.m_nLeftStep) * kStepWidth + kStepWidth / 2,
                          (view.m_nTopNote - nRow) * kRowHeight + kRowHeight / 2);
    }
    void Notes(UINT message, WPARAM wParam, LPARAM lParam) {
        m_pWnd->m_wndNotes.SendMessage(message, wParam, lParam);
    }
    // A drag of any mode, now and then with the right button deleting meanwhile.
    void Drag(std::mt19937& random) {
        std::optional<CHoldKey> control;
        if (random() % 4 == 0)
            control.emplace(VK_CONTROL);
        Notes(WM_LBUTTONDOWN, MK_LBUTTON, Random(random));
        for (int i = 1 + static_cast<int>(random() % 4); i > 0; --i) {
            Notes(WM_MOUSEMOVE, MK_LBUTTON, Random(random));
            if (random() % 8 == 0)
                Notes(WM_RBUTTONUP, 0, Random(random));
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
            Pump();
        }
        Notes(WM_LBUTTONUP, 0, Random(random));
    }
    void Key(UINT nChar, bool bShift = false) {
        CHoldKey control(VK_CONTROL);
        CHoldKey shift(bShift ? VK_SHIFT : 0);
        m_pWnd->SendMessage(WM_CHAR, nChar, 0);
    }
    // A few undos or redos in a row, by any of the keys.
    void UndoOrRedo(std::mt19937& random) {
        for (int i = 1 + static_cast<int>(random() % 3); i > 0; --i) {
            switch (random() % 3) {
            case 0:
                Key(kCtrlZ);
                break;
            case 1:
                Key(kCtrlZ, true);
                break;
            default:
                Key(kCtrlY);
                break;
            }
            Pump();
        }
    }
    void BankCommand(std::mt19937& random) {
        switch (random() % 5) {
        case 0:
            m_pWnd->OnLengthenLoop();
            break;
        case 1:
            m_pWnd->OnShortenLoop();
            break;
        case 2:
            m_pWnd->OnCopyLoop();
            Key(kCtrlV);
            break;
        case 3: {
            CHoldKey control(VK_CONTROL);
            m_pWnd->OnStepLoop(random() % 2 ? +1 : -1);
            break;
        }
        default:
            m_pWnd->OnStepLoop(random() % 2 ? +1 : -1);
            break;
        }
    }

    CProfileSandbox m_settings;
    CVirtualMidi m_midi{1};
    CMessageBoxScript m_boxes;
    std::optional<CRunningProgram> m_program;
    CMainWnd* m_pWnd = nullptr;
};

TEST_F(UndoUnderPlayback, UndoAndRedoIntoThePlayingLoopLeaveNoNoteSounding) {
    Seq().SetTempo(kMaxTempo);
    // Three loops with a note on every step, so that whatever is undone something plays.
    while (Seq().Bank().Count() < 3)
        Seq().Bank().InsertLoop();
    for (CLoop* pLoop : Seq().Bank().Loops())
        for (int s = 0; s < kStepsPerBar; ++s)
            pLoop->PutCell(s, kLowRow + s % kRows, MakeCell(3, 60));
    m_pWnd->OnPlayLoop();
    std::mt19937 random(28);
    const auto end = std::chrono::steady_clock::now() + 900ms;
    for (int n = 1; std::chrono::steady_clock::now() < end; ++n) {
        Drag(random);
        if (n % 2 == 0)
            UndoOrRedo(random);
        if (n % 6 == 0)
            BankCommand(random);
        // A bar less stops the current loop, and a delete may take the one that played: the
        // current loop plays again, or now and then another loop takes over at a pass's end.
        if (!Seq().PlayingLoop())
            m_pWnd->OnPlayLoop();
        else if (n % 7 == 0)
            Seq().CueLoop(static_cast<int>(random() % 3));
    }
    Seq().StopPlaying();
    Pump();
    const std::vector<DWORD> messages = m_midi.Messages();
    EXPECT_GT(NoteOns(messages), 20);
    EXPECT_TRUE(EveryNoteIsReleased(messages));
    EXPECT_GT(m_pWnd->History().StepCount(), 0u);
}

} // namespace
