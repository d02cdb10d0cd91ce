// Every note the engine switches on is switched off once, on the port it sounded on, and no
// note-off goes out for a note that does not sound: whatever order playback is stopped, handed
// over, moved to another port, re-timed and closed in.
#include "core/Loop.h"
#include "core/LoopPlayer.h"
#include "midi/MidiOut.h"
#include "support/NoteBalance.h"
#include "support/VirtualMidi.h"
#include "support/system/ManualClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

enum class Op { Stop, HandOver, PortChange, TempoChange, Close };

const char* Name(Op op) {
    switch (op) {
    case Op::Stop:
        return "Stop";
    case Op::HandOver:
        return "HandOver";
    case Op::PortChange:
        return "PortChange";
    case Op::TempoChange:
        return "TempoChange";
    case Op::Close:
        return "Close";
    }
    return "";
}

// Two one-bar loops of long notes that overlap every step, so something always sounds.
void FillLongNotes(CLoop& loop, int nFirstNote) {
    for (int s = 0; s < kStepsPerBar; s += 4)
        loop.PutCell(s, nFirstNote + s / 4, MakeCell(12, 80));
}

class NoteOffOnce : public ::testing::TestWithParam<std::vector<Op>> {
protected:
    NoteOffOnce() {
        FillLongNotes(m_a, 40);
        FillLongNotes(m_b, 60);
        m_player.SetOutput(&m_out0);
    }

    void Apply(Op op) {
        switch (op) {
        case Op::Stop:
            m_player.Stop();
            break;
        case Op::HandOver:
            // Cued while a loop plays, taken at the end of its pass; with nothing playing it
            // starts at once.
            m_pCurrent = m_pCurrent == &m_a ? &m_b : &m_a;
            m_player.Cue(*m_pCurrent, kTempo);
            m_clock.Ticks(kStepsPerBar);
            break;
        case Op::PortChange:
            m_bOnPort1 = !m_bOnPort1;
            m_player.SetOutput(m_bOnPort1 ? &m_out1 : &m_out0);
            break;
        case Op::TempoChange:
            m_player.SetTempo(*m_pCurrent, kTempo / 2);
            break;
        case Op::Close:
            m_player.Close();
            break;
        }
        m_clock.Ticks(5);
    }

    static constexpr int kTempo = 240;
    CVirtualMidi m_midi{2};
    CManualClock m_clock;
    CMidiOut m_out0{0};
    CMidiOut m_out1{1};
    CLoop m_a;
    CLoop m_b;
    CLoop* m_pCurrent = &m_a;
    bool m_bOnPort1 = false;
    CLoopPlayer m_player{&m_clock};
};

TEST_P(NoteOffOnce, EachNoteOffOnceAndOnlyForASoundingNote) {
    m_player.Play(m_a, kTempo);
    m_clock.Ticks(6);
    for (Op op : GetParam())
        Apply(op);
    for (int nPort = 0; nPort < 2; ++nPort) {
        CNoteBalance balance;
        balance.Hear(m_midi.Messages(nPort));
        EXPECT_TRUE(balance.Faults().empty()) << "port " << nPort << ": " << balance.Faults()[0];
        EXPECT_TRUE(balance.AllReleased()) << "port " << nPort << " left a note sounding";
    }
}

// Every order of the five; a close ends the engine, so what follows it does nothing.
std::vector<std::vector<Op>> EveryOrder() {
    std::vector<Op> ops{Op::Stop, Op::HandOver, Op::PortChange, Op::TempoChange, Op::Close};
    std::vector<std::vector<Op>> orders;
    do {
        orders.push_back(ops);
    } while (std::next_permutation(ops.begin(), ops.end()));
    return orders;
}

INSTANTIATE_TEST_SUITE_P(EveryOrder, NoteOffOnce, ::testing::ValuesIn(EveryOrder()),
                         [](const auto& testInfo) {
                             std::string name;
                             for (Op op : testInfo.param)
                                 name += Name(op);
                             return name;
                         });

} // namespace
