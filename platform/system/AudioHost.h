// A MIDI backend whose audio clock can also carry sound: it renders an audio source in each of
// its cycles, into audio outputs of its own that it connects to the system's playback. The
// native JACK backend is one; it renders the built-in synthesizer in the same cycle as the
// engine, so a note the engine sends at a frame sounds from that frame.
//
// Threads: the user-interface thread; the source is rendered on the host's real-time thread.
#pragma once

#include "platform/system/AudioSource.h"

#include <cstdint>

class IDeviceOpenListener;

class IAudioHost {
public:
    // Frames a second of the host's cycles; 0 while it has none (no server reached).
    virtual std::int64_t CycleSampleRate() = 0;
    // The clock of the slices the host runs in its cycles, as CClockSlice::Clock() names it: a
    // message sent inside one of them belongs at the slice's time, a frame of RenderCycle's
    // clock.
    virtual const void* CycleClock() const = 0;
    // Renders pSource in every cycle, into two outputs (left, right) connected to the system's
    // playback, from when the host has its outputs: at once, or once its server has answered,
    // pListener (may be null) then told how it went (0, or kOutputNoAudio when the outputs
    // cannot be had). False when it cannot at all (no server, or a source is rendered already).
    // The source must stay alive until DetachAudioSource.
    virtual bool AttachAudioSource(IAudioSource* pSource, IDeviceOpenListener* pListener) = 0;
    // Once it returns, no cycle renders the source, and its outputs are gone. Nothing for a
    // source not attached (any more: a server lost and a client opened anew let go of it).
    virtual void DetachAudioSource(IAudioSource* pSource) = 0;

protected:
    ~IAudioHost() = default;
};
