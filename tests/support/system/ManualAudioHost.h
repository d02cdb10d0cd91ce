// An audio host driven by hand, for tests of what a source renders in a host's cycles: it
// renders its source only when told, one cycle at a time from its frame on, and runs code inside
// a slice of its own clock at a frame, as the engine sends in a cycle of the native JACK backend.
//
// Threads: the test's; RenderCycle may run on another thread, one at a time, while a source is
// attached.
#pragma once

#include "platform/system/AudioHost.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

class CManualAudioHost final : public IAudioHost {
public:
    static constexpr std::int64_t kSampleRate = 48000;
    // A start far from zero and on no block's edge, so that nothing passes by counting from zero.
    static constexpr ClockTime kFirstFrame = 1'000'000'003;

    struct Stereo {
        std::vector<float> left, right;
    };

    explicit CManualAudioHost(std::int64_t nSampleRate = kSampleRate)
        : m_nSampleRate(nSampleRate) {}

    std::int64_t CycleSampleRate() override { return m_nSampleRate; }
    const void* CycleClock() const override { return this; }
    // Renders at once: the listener is told before it returns.
    bool AttachAudioSource(IAudioSource* pSource, IDeviceOpenListener* pListener) override;
    void DetachAudioSource(IAudioSource* pSource) override;
    bool HasSource() const { return m_pSource.load() != nullptr; }

    // The first frame of the next cycle.
    ClockTime NextFrame() const { return m_nNext.load(); }
    // Renders the next cycle of nFrames, appended to what; silence when no source is attached.
    void RenderCycle(std::size_t nFrames, Stereo& what);
    // Runs fn inside a cycle of the host's clock from NextFrame(), at frame nFrame of it.
    template <class Fn> void AtFrame(ClockTime nFrame, Fn fn) {
        const ClockTime nStart = NextFrame();
        CClockSlice slice(this, CClockSlice::Kind::Cycle, nStart, std::max(nStart, nFrame) + 1,
                          m_nSampleRate, {});
        const CClockSlice::CRunning running(slice);
        slice.SetTime(nFrame);
        fn();
    }

private:
    const std::int64_t m_nSampleRate;
    std::atomic<IAudioSource*> m_pSource{nullptr};
    std::atomic<ClockTime> m_nNext{kFirstFrame};
};
