// Recording's timing and cost.
//
// Placement, through JACK: a player of the suite (tests/e2e/JackPlayAlong.h) hears the program's
// loop through a port with a playback latency and plays along through one with a capture
// latency, at periods of 64, 256 and 1024 frames (private servers, dummy driver, 48 kHz), with
// the latencies in all one period (playback) and three (playback one, capture two). Each round
// plays a note aimed at every offset from 45 per cent of a step before the step to 45 per cent
// after it, in steps of 5 per cent; the step each note landed on, less the step it was aimed at,
// is counted. The goal: every note on its own step, at every period and latency.
//
// Cost, in the cycle: the engine on a hand-driven audio clock in cycles of 64 frames at the
// fastest tempo, a loop of notes on every step, while a player's note comes every step: the
// time of a cycle while a Merge take records, beside the same cycles with recording off, in the
// same run, in blocks taken in turn (the take writes the notes the loop holds already, so it
// plays the same either way). Medians and 99th percentiles in microseconds, and the take's part of
// the cycle (1,333 us at 48 kHz) in per cent. The goal: under 2 per cent.
//
//     record_timing [--rounds N] [--period FRAMES]...      (default 3 rounds; 64, 256, 1024)
#include "bench/RoundsAndPeriods.h"
#include "bench/Spread.h"
#include "core/Sequencer.h"
#include "e2e/JackBackend.h"
#include "e2e/JackPlayAlong.h"
#include "e2e/JackServer.h"
#include "midi/DeviceNames.h"
#include "support/AudioClockMidi.h"
#include "support/system/VirtualMidiBackend.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kTempo = 240;                // 1,500 frames a step at 48 kHz
constexpr std::int64_t kStepFrames = 1500; // frames
constexpr int kInChannel = 2;
constexpr int kGuideNote = 110;
constexpr int kFirstRow = 8;
constexpr int kOffsets = 19; // -45 % to +45 %, in steps of 5 %
constexpr double kOffsetStep = 0.05;
constexpr auto kTimeout = 20s;

double OffsetOf(int i) {
    return (i - kOffsets / 2) * kOffsetStep;
}

// Landed less aimed, in steps, by offset; a note that landed nowhere counts under kMissing.
constexpr int kMissing = 1000;
using Tally = std::map<int, int>;

template <class Condition> bool PumpUntil(CSequencer& seq, Condition bDone) {
    const auto giveUp = Clock::now() + kTimeout;
    for (;;) {
        EngineEvent event;
        while (seq.TakeEvent(event)) {
        }
        if (bDone())
            return true;
        if (Clock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for(1ms);
    }
}

// One round: a note aimed at each offset, on a step and a row of its own, each one step long.
bool PlaceRound(int nPeriod, jack_nframes_t nPlayback, jack_nframes_t nCapture, Tally& tally) {
    CJackServer server(nPeriod);
    if (!server.IsRunning()) {
        std::printf("    no JACK server: %s\n", server.Why().c_str());
        return false;
    }
    std::vector<CJackPlayAlong::Answer> answers;
    for (int i = 0; i < kOffsets; ++i)
        answers.push_back({OffsetOf(i), kFirstRow + i, 100, 1});
    CJackPlayAlong player(server.Name(), nPlayback, nCapture, kGuideNote, kStepFrames, kInChannel,
                          answers);
    std::shared_ptr<CJackMidiBackend> pBackend = OpenAnsweredJackBackend();
    SetMidiBackend(pBackend);
    bool bDone = false;
    {
        CSequencer seq;
        seq.SetInChannel(kInChannel);
        seq.SetTempo(kTempo);
        RecordSettings settings;
        settings.nCountInBars = 0;
        settings.metronome = MetronomeMode::Off;
        seq.SetRecording(settings);
        for (int nStep = 0; nStep < kStepsPerBar; ++nStep)
            seq.CurrentLoop().PutCell(nStep, kGuideNote, MakeCell(1, 100));
        seq.SelectMidiOut(FindOutputDevice(player.EarPortName(), -1));
        seq.SelectMidiIn(FindInputDevice(player.HandsPortName(), -1));
        const bool bReady = PumpUntil(seq, [&] {
            const CJackMidiBackend::Latencies latencies = pBackend->PortLatencies();
            return !seq.IsOutputOpening() && !seq.IsInputOpening() &&
                   latencies.nPlayback == nPlayback && latencies.nCapture == nCapture;
        });
        if (bReady) {
            seq.SetRecordArmed(true);
            seq.PlayCurrentLoop();
            bDone = PumpUntil(seq, [&] { return player.Played() == answers.size(); });
            const std::size_t nGuides = player.GuidesHeard().size();
            PumpUntil(seq, [&] { return player.GuidesHeard().size() >= nGuides + 4; });
            seq.SetRecordArmed(false);
            PumpUntil(seq, [&] { return seq.RecordingState() == RecordState::Off; });
            seq.StopPlaying();
            PumpUntil(seq, [] { return true; });
        }
        const CLoop& loop = seq.CurrentLoop();
        for (int i = 0; i < kOffsets; ++i) {
            int nLanded = kMissing;
            for (int nStep = 0; nStep < loop.StepCount(); ++nStep)
                if (loop.CellAt(nStep, kFirstRow + i) != 0)
                    nLanded = nStep;
            // The k-th answer is aimed at the step after the k-th guide: step k + 1.
            ++tally[nLanded == kMissing ? kMissing : nLanded - (i + 1)];
        }
        if (player.XrunCount() > 0)
            std::printf("    (a round with %zu cycles the server skipped)\n", player.XrunCount());
    }
    SetMidiBackend(std::make_shared<CVirtualMidiBackend>());
    return bDone;
}

void Placement(const RoundsAndPeriods& options) {
    std::printf("Placement: the step each note landed on, less the step aimed at, over %d offsets "
                "from -45 to +45 per cent of a step\n",
                kOffsets);
    for (int nPeriod : options.periods) {
        const auto nFrames = static_cast<jack_nframes_t>(nPeriod);
        struct Latency {
            const char* pszName;
            jack_nframes_t nPlayback;
            jack_nframes_t nCapture;
        };
        for (const Latency& latency :
             {Latency{"1 period ", nFrames, 0}, Latency{"3 periods", nFrames, 2 * nFrames}}) {
            Tally tally;
            for (int nRound = 0; nRound < options.nRounds; ++nRound)
                if (!PlaceRound(nPeriod, latency.nPlayback, latency.nCapture, tally))
                    std::printf("    a round did not finish\n");
            std::printf("  period %4d, latency %s (%5u frames):", nPeriod, latency.pszName,
                        latency.nPlayback + latency.nCapture);
            for (const auto& [nOff, nCount] : tally) {
                if (nOff == kMissing)
                    std::printf("  missing %d", nCount);
                else
                    std::printf("  %+d step: %d", nOff, nCount);
            }
            std::printf("\n");
        }
    }
}

// The cycles' times, in microseconds, with a take recording or not: those that play a step, and
// those that bring a note of the player (the work a take adds is in these).
struct CycleTimes {
    std::vector<double> steps;
    std::vector<double> notes;
};

// One run of Merge takes, armed and disarmed in turn block by block, after passes enough that
// the loop holds what the player plays: a take then writes the same notes again, so the loop
// plays the same either way, and the difference is the take's own work.
void TimeCycles(CycleTimes& off, CycleTimes& on) {
    constexpr int kBlocks = 40;
    constexpr int kBlockCycles = 1200;
    constexpr int kWarmUpCycles = 4 * 375; // four passes of a bar: 375 cycles each
    constexpr std::int64_t kCycleFrames = 64;
    constexpr int kLoopRows = 16;
    // At 480 beats a minute: a note struck every step and let go half a step later.
    constexpr std::int64_t kFramesPerStep = 750;
    CAudioClockMidi jack(1);
    jack.Clock().SetLatencies(kCycleFrames, 2 * kCycleFrames);
    CSequencer seq;
    seq.SelectMidiOut(0);
    seq.SetInChannel(kInChannel);
    seq.SetTempo(kMaxTempo);
    RecordSettings settings;
    settings.nCountInBars = 0;
    settings.metronome = MetronomeMode::Off;
    seq.SetRecording(settings);
    CLoop& loop = seq.CurrentLoop();
    for (int nStep = 0; nStep < kStepsPerBar; ++nStep)
        for (int nRow = 0; nRow < kLoopRows; ++nRow)
            loop.PutCell(nStep, 40 + nRow, MakeCell(1, 64));
    seq.SetRecordArmed(true);
    const ClockTime nPlayed = jack.Clock().Now();
    seq.PlayCurrentLoop();
    std::vector<TimedMidiMessage> input;
    const auto cycle = [&](CycleTimes* pTimes) {
        const ClockTime nStart = jack.Clock().Now();
        input.clear();
        for (ClockTime nAt = nStart; nAt < nStart + kCycleFrames; ++nAt) {
            const ClockTime nInStep = (nAt - nPlayed) % kFramesPerStep;
            const int nRow = 60 + static_cast<int>((nAt - nPlayed) / kFramesPerStep % 12);
            if (nInStep == kFramesPerStep / 4)
                input.push_back({nAt, MidiMessage::NoteOn(kInChannel, nRow, 90)});
            else if (nInStep == 3 * kFramesPerStep / 4)
                input.push_back({nAt, MidiMessage::NoteOff(kInChannel, nRow)});
        }
        // Steps fall a period after the start, and a period apart.
        const bool bStep = (nStart - nPlayed - 1) / kFramesPerStep !=
                           (nStart + kCycleFrames - 1 - nPlayed) / kFramesPerStep;
        const auto before = Clock::now();
        jack.Clock().RunCycle(kCycleFrames, input);
        const double dUs = std::chrono::duration<double, std::micro>(Clock::now() - before).count();
        if (pTimes && bStep)
            pTimes->steps.push_back(dUs);
        else if (pTimes && !input.empty())
            pTimes->notes.push_back(dUs);
        // The window's part, outside the cycle's time.
        PumpUntil(seq, [] { return true; });
        if (jack.Midi()->Sent(0).size() > 1000)
            jack.Midi()->ClearSent(0);
    };
    for (int i = 0; i < kWarmUpCycles; ++i)
        cycle(nullptr);
    for (int nBlock = 0; nBlock < kBlocks; ++nBlock) {
        const bool bArmed = nBlock % 2 == 0;
        seq.SetRecordArmed(bArmed);
        for (int i = 0; i < kBlockCycles; ++i)
            cycle(bArmed ? &on : &off);
    }
    seq.StopPlaying();
}

void Cost() {
    constexpr double kCycleUs = 64.0 * 1e6 / 48000.0;
    std::printf("Cost in the cycle: 64-frame cycles at 480 beats a minute, 16 notes a step, a "
                "player's note every step\n");
    CycleTimes off;
    CycleTimes on;
    TimeCycles(off, on);
    const auto report = [&](const char* pszWhat, const std::vector<double>& without,
                            const std::vector<double>& with) {
        const Spread a = SpreadOf(without);
        const Spread b = SpreadOf(with);
        std::printf("    cycles %s\n", pszWhat);
        PrintSpread("recording off", a, "us");
        PrintSpread("a Merge take", b, "us");
        std::printf("      the take's part: median %+.3f us (%+.2f %% of the %.0f us cycle), p99 "
                    "%+.3f us (%+.2f %%)\n",
                    b.dMedian - a.dMedian, 100 * (b.dMedian - a.dMedian) / kCycleUs, kCycleUs,
                    b.dP99 - a.dP99, 100 * (b.dP99 - a.dP99) / kCycleUs);
    };
    report("that play a step", off.steps, on.steps);
    report("that bring a note", off.notes, on.notes);
}

} // namespace

int main(int argc, char** argv) {
    constexpr int kDefaultRounds = 3;
    const RoundsAndPeriods options =
        ParseRoundsAndPeriods(argc, argv, {64, 256, 1024}, kDefaultRounds);
    Cost();
    Placement(options);
    return 0;
}
