// The frames of a run's steps as the engine lays them on JACK's frame clock: step k at the
// origin plus floor(k x frames a minute / steps a minute), each from the origin, so that no
// rounding adds up over a run. Step 0 is the origin itself (the frame the run was started at);
// the loop's first step plays at step 1. For the tests and benchmarks that check where each note
// came.
//
// Threads: any; a value.
#pragma once

#include "core/Loop.h"

#include <cmath>
#include <cstdint>

class CStepGrid {
public:
    static constexpr std::int64_t kSecondsPerMinute = 60;

    CStepGrid(std::int64_t nOrigin, std::int64_t nSampleRate, int nTempo)
        : m_nOrigin(nOrigin), m_nFramesPerMinute(nSampleRate * kSecondsPerMinute),
          m_nStepsPerMinute(static_cast<std::int64_t>(nTempo) * kStepsPerBeat) {}

    std::int64_t Origin() const { return m_nOrigin; }
    // The exact frame of step k.
    std::int64_t At(std::int64_t k) const {
        return m_nOrigin + k * m_nFramesPerMinute / m_nStepsPerMinute;
    }
    // The step whose exact frame is nearest the frame.
    std::int64_t StepNear(std::int64_t nFrame) const {
        return std::llround(static_cast<double>(nFrame - m_nOrigin) /
                            static_cast<double>(m_nFramesPerMinute) *
                            static_cast<double>(m_nStepsPerMinute));
    }
    bool IsStepFrame(std::int64_t nFrame) const { return At(StepNear(nFrame)) == nFrame; }
    // The first step whose exact frame comes after the frame.
    std::int64_t FirstStepAfter(std::int64_t nFrame) const {
        std::int64_t k = StepNear(nFrame);
        while (At(k) <= nFrame)
            ++k;
        while (k > 0 && At(k - 1) > nFrame)
            --k;
        return k;
    }
    double FramesPerStep() const {
        return static_cast<double>(m_nFramesPerMinute) / static_cast<double>(m_nStepsPerMinute);
    }

private:
    std::int64_t m_nOrigin;
    std::int64_t m_nFramesPerMinute;
    std::int64_t m_nStepsPerMinute;
};
