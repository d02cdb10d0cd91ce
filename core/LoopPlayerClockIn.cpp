// The engine following the MIDI clock of its input: the clock's messages as they come in its
// slices, the tempo they keep, and its own clock while they are silent.
//
// Threads: the engine's (its clock's real-time thread).
#include "core/LoopPlayer.h"

#include "platform/system/MidiStatus.h"

#include <algorithm>
#include <cmath>

ClockTime CLoopPlayer::FollowSilenceLimit(const CClockSlice& slice) const {
    return slice.UnitsPerSecond() / 2; // half a second
}

void CLoopPlayer::ArmFollow(const CLoop* pLoop, int nPos) {
    m_pFollowLoop = pLoop;
    m_nFollowPos = nPos;
    m_follow = pLoop ? Follow::Armed : Follow::Idle;
}

bool CLoopPlayer::FollowClockMessage(const MidiMessage& message, const CClockSlice& slice) {
    if (!m_bFollowClock)
        return false;
    const CLoop* pCurrent = m_pTable && m_pTable->nCurrent < m_pTable->nLoops
                                ? m_pTable->apLoops[m_pTable->nCurrent]
                                : nullptr;
    switch (message.status) {
    case MidiStatus::kClock:
        OnIncomingClock(slice);
        return true;
    case MidiStatus::kStart:
        StopNow();
        ArmFollow(pCurrent, 0);
        return true;
    case MidiStatus::kContinue:
        StopNow();
        ArmFollow(m_pFollowLoop ? m_pFollowLoop : pCurrent, m_nFollowPos);
        return true;
    case MidiStatus::kStop:
        StopNow();
        return true;
    case MidiStatus::kSongPosition: {
        // In sixteenths, two steps each: taken up by the next Continue.
        constexpr int kDataBits = 7;
        constexpr int kStepsPerSixteenth = 2;
        const int nSixteenths = message.data1 | message.data2 << kDataBits;
        if (m_follow == Follow::Idle)
            m_nFollowPos = nSixteenths * kStepsPerSixteenth;
        return true;
    }
    default:
        return false;
    }
}

void CLoopPlayer::OnIncomingClock(const CClockSlice& slice) {
    const ClockTime nAt = slice.Time();
    m_nFollowUnitsPerSecond = slice.UnitsPerSecond();
    // The tempo, over the last beat's intervals; a gap of half a second starts it anew.
    if (m_nLastClockAt != kNever && nAt - m_nLastClockAt <= FollowSilenceLimit(slice)) {
        const ClockTime nInterval = nAt - m_nLastClockAt;
        if (m_nClockIntervals == kClocksPerBeat)
            m_nIntervalSum -= m_anClockIntervals[m_nNextInterval];
        else
            ++m_nClockIntervals;
        m_anClockIntervals[m_nNextInterval] = nInterval;
        m_nIntervalSum += nInterval;
        m_nNextInterval = (m_nNextInterval + 1) % kClocksPerBeat;
    } else {
        m_nClockIntervals = 0;
        m_nNextInterval = 0;
        m_nIntervalSum = 0;
    }
    m_nLastClockAt = nAt;

    switch (m_follow) {
    case Follow::Idle:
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
    case Follow::OnOwnClock:
        // The clocks are back. The engine's own grid may already have played the tick this clock
        // stands for (it ran a little fast) or not yet (a little slow): it never plays a step
        // twice, nor skips one.
        m_follow = Follow::Running;
        m_nFollowTick = m_grid.nTick;
        if (m_grid.At(m_grid.nTick) >
            nAt + (m_grid.At(m_grid.nTick) - m_grid.At(m_grid.nTick - 1)) / 2)
            return;
        break;
    case Follow::Running:
        break;
    }
    PlayTick(m_nFollowTick++);
}

void CLoopPlayer::GoOnOwnClock(const CClockSlice& slice) {
    m_follow = Follow::OnOwnClock;
    // At the last beat's mean interval, the next tick one interval from now; with no interval
    // heard, at the tempo as it stood.
    m_grid.nOrigin = slice.Start();
    if (m_nClockIntervals > 0) {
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
