// Something that makes sound for an audio host's cycles: the built-in synthesizer rendered in
// the native JACK backend's own process cycle, after the engine has run, so that what the engine
// sent during the cycle sounds from its frame.
//
// Threads: RenderCycle on the host's real-time thread only, one cycle at a time.
#pragma once

#include "platform/system/EngineClock.h"

#include <span>

class IAudioSource {
public:
    // Fills both channels (spans of one length, the cycle's frames) with the cycle that starts
    // at frame nStart of the host's clock. Must not allocate, lock or make a system call.
    virtual void RenderCycle(ClockTime nStart, std::span<float> left, std::span<float> right) = 0;

protected:
    ~IAudioSource() = default;
};
