// The engine following the MIDI clock of its input: the clock's messages as they come in its
// slices, the tempo they keep, and its own clock while they are silent.
//
// Threads: the engine's (its clock's real-time thread).
#include "core/LoopPlayer.h"

#include "midi/MidiOut.h"
#include "platform/system/MidiStatus.h"

#include <algorithm>
#include <cmath>

namespace {

// How late a clock may come, after the time its last beat's intervals foretell, before it is
// taken for missing: half an interval, and never more than 5 ms, for a source's jitter.
constexpr std::int64_t kMissingAllowanceUs = 5000;
constexpr std::int64_t kUsPerSecond = 1'000'000;

} // namespace

ClockTime CLoopPlayer::FollowSilenceLimit(const CClockSlice& slice) const {
    return slice.UnitsPerSecond() / 2; // half a second
}

void CLoopPlayer::ForgetClockIntervals() {
    m_nClockIntervals = 0;
    m_nNextInterval = 0;
    m_nIntervalSum = 0;
    m_nBurstIntervals = 0;
}

ClockTime CLoopPlayer::ForetoldClockAt(const CClockSlice& slice) const {
    if (m_nClockIntervals == 0 || m_nBurstIntervals > 0)
        return kNever;
    // Intervals that make no tempo of the engine's range, or clocks sent in a burst among them,
    // foretell nothing.
    const ClockTime nMean = m_nIntervalSum / static_cast<ClockTime>(m_nClockIntervals);
    const ClockTime nUnitsPerMinute = slice.UnitsPerSecond() * kSecondsPerMinute;
    const auto nClocksPerMinute = [](int nTempo) {
        return nTempo * static_cast<ClockTime>(kClocksPerBeat);
    };
    if (nMean * nClocksPerMinute(kMaxTempo) < nUnitsPerMinute ||
        nMean * nClocksPerMinute(kMinTempo) > nUnitsPerMinute)
        return kNever;
    return m_nLastClockAt + nMean;
}

ClockTime CLoopPlayer::MissingClockAt(const CClockSlice& slice) const {
    // With no interval heard yet (the first clock after a Start), half a second of silence.
    const ClockTime nForetold = ForetoldClockAt(slice);
    if (nForetold == kNever)
        return m_nLastClockAt + FollowSilenceLimit(slice);
    const ClockTime nInterval = nForetold - m_nLastClockAt;
    const ClockTime nAllowance =
        std::min(nInterval / 2, slice.UnitsPerSecond() * kMissingAllowanceUs / kUsPerSecond);
    return nForetold + nAllowance;
}

void CLoopPlayer::PassOn(const MidiMessage& message) {
    if (m_bClockOut && m_pOut)
        m_pOut->Send(message);
}

void CLoopPlayer::ArmFollow(const CLoop* pLoop, int nPos) {
    m_pFollowLoop = pLoop;
    m_nFollowPos = nPos;
    m_follow = pLoop ? Follow::Armed : Follow::Idle;
}

bool CLoopPlayer::FollowClockMessage(const MidiMessage& message, const CClockSlice& slice) {
    if (!m_bFollowClock)
        return false;
    const CLoop* pCurrent = CurrentOfTable();
    // Passed on, with the clocks, to whatever follows the engine's own clock: what it starts,
    // goes on from or stops at is what the engine does (the clocks go out as the ticks they
    // stand for play).
    switch (message.status) {
    case MidiStatus::kClock:
        OnIncomingClock(slice);
        return true;
    case MidiStatus::kStart:
        StopNow();
        ArmFollow(pCurrent, 0);
        PassOn(message);
        return true;
    case MidiStatus::kContinue:
        StopNow();
        ArmFollow(m_pFollowLoop ? m_pFollowLoop : pCurrent, m_nFollowPos);
        PassOn(message);
        return true;
    case MidiStatus::kStop: {
        // A loop that plays sends its Stop after its note-offs.
        const bool bPlayed = IsRunning();
        StopNow();
        if (!bPlayed)
            PassOn(message);
        return true;
    }
    case MidiStatus::kSongPosition: {
        // In sixteenths, two steps each: taken up by the next Continue.
        constexpr int kDataBits = 7;
        constexpr int kStepsPerSixteenth = 2;
        const int nSixteenths = message.data1 | message.data2 << kDataBits;
        if (m_follow == Follow::Idle)
            m_nFollowPos = nSixteenths * kStepsPerSixteenth;
        PassOn(message);
        return true;
    }
    default:
        return false;
    }
}

void CLoopPlayer::OnIncomingClock(const CClockSlice& slice) {
    const ClockTime nAt = slice.Time();
    m_nFollowUnitsPerSecond = slice.UnitsPerSecond();
    // The tempo, over the last beat's intervals; a gap of half a second starts it anew, but for
    // clocks that come back to the engine's own clock, which kept their last tempo.
    const bool bGap = m_nLastClockAt == kNever || nAt - m_nLastClockAt > FollowSilenceLimit(slice);
    if (bGap && m_follow == Follow::OnOwnClock) {
        // As they were.
    } else if (!bGap) {
        // Half the interval of the fastest tempo: shorter is a burst, not a tempo.
        const ClockTime nBurst =
            slice.UnitsPerSecond() * kSecondsPerMinute / (2 * kMaxTempo * kClocksPerBeat);
        const ClockTime nInterval = nAt - m_nLastClockAt;
        if (m_nClockIntervals == kClocksPerBeat) {
            m_nIntervalSum -= m_anClockIntervals[m_nNextInterval];
            m_nBurstIntervals -= m_anClockIntervals[m_nNextInterval] < nBurst ? 1 : 0;
        } else {
            ++m_nClockIntervals;
        }
        m_anClockIntervals[m_nNextInterval] = nInterval;
        m_nIntervalSum += nInterval;
        m_nBurstIntervals += nInterval < nBurst ? 1 : 0;
        m_nNextInterval = (m_nNextInterval + 1) % kClocksPerBeat;
    } else {
        ForgetClockIntervals();
    }
    m_nLastClockAt = nAt;

    switch (m_follow) {
    case Follow::Idle:
        // Stopped: the clock goes on to whatever follows, for its tempo.
        PassOn(MidiMessage::Status(MidiStatus::kClock));
        return;
    case Follow::Armed: {
        // The first clock after a Start or Continue: the step it names plays now.
        const CLoop* pLoop = m_pFollowLoop;
        m_pLoop = pLoop;
        m_pNext = nullptr;
        const int nSteps = std::max(1, pLoop->StepCount());
        m_nPos = m_nFollowPos % nSteps;
        m_nFollowTick = 0;
        m_follow = Follow::Running;
        break;
    }
    case Follow::OnOwnClock: {
        // The clocks are back: this one stands for the engine's tick nearest it. The engine may
        // already have passed that tick (its clock ran a little fast, or the tick was one
        // without a step) or not yet reached it (a little slow): it never plays a step twice,
        // and from here on counts their clocks from that tick.
        m_follow = Follow::Running;
        const double dTick = TickAt(nAt);
        const auto nNearest = static_cast<std::int64_t>(std::llround(dTick));
        if (nNearest < m_grid.nTick) {
            m_nFollowTick = nNearest + 1;
            return;
        }
        m_nFollowTick = nNearest;
        break;
    }
    case Follow::Running:
        break;
    }
    PlayTick(m_nFollowTick++);
}

void CLoopPlayer::GoOnOwnClock(const CClockSlice& slice) {
    m_follow = Follow::OnOwnClock;
    // At the last beat's mean interval, the missing tick where the intervals foretold it, one
    // after the last clock; with no interval heard, at the tempo as it stood.
    m_grid.nOrigin = m_nLastClockAt;
    if (ForetoldClockAt(slice) != kNever) {
        m_grid.nUnitsPerMinute = m_nIntervalSum;
        m_grid.nTicksPerMinute = static_cast<std::int64_t>(m_nClockIntervals);
    } else {
        m_grid.nUnitsPerMinute = slice.UnitsPerSecond() * kSecondsPerMinute;
        m_grid.nTicksPerMinute =
            static_cast<std::int64_t>(m_nTempo) * kStepsPerBeat * kTicksPerStep;
    }
    m_grid.nBase = m_nFollowTick - 1;
    m_grid.nTick = m_nFollowTick;
    m_pGridClock = slice.Clock();
}

int CLoopPlayer::FollowedTempoNow() const {
    if (!m_bFollowClock)
        return static_cast<int>(std::lround(m_dTransportTempo));
    if (m_nClockIntervals == 0 || m_nIntervalSum <= 0)
        return 0;
    // A beat is 24 clocks: beats a minute = units a minute / (24 x the mean interval).
    const double dUnitsPerMinute = static_cast<double>(m_nFollowUnitsPerSecond) * kSecondsPerMinute;
    const double dMeanInterval =
        static_cast<double>(m_nIntervalSum) / static_cast<double>(m_nClockIntervals);
    return static_cast<int>(std::lround(dUnitsPerMinute / (kClocksPerBeat * dMeanInterval)));
}
