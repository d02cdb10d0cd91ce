// The transport of an audio clock that is shared with other programs (JACK's): whether the
// programs on the server roll, and where their music stands in bars and beats. The engine follows
// it (it plays when the transport rolls, at the transport's position and tempo) or leads it (it
// starts and stops the transport with its playback, and as the timebase master tells the others
// the bar, beat and tempo it plays at).
//
// Threads: State, RequestStart, RequestLocate and RequestStop on the clock's real-time thread,
// inside a slice (they never wait); SetLead and Lead on the user-interface thread.
#pragma once

#include <cstdint>

enum class TransportMode : std::uint8_t { Off, Follow, Lead };

// The transport as it stands at a slice's start.
struct TransportState {
    bool bRolling = false;
    // Starting to roll (from a stop, or where a locate put it): it stands for a cycle or more
    // while the programs that ask for time get ready, neither rolling nor stopped.
    bool bStarting = false;
    // Whether a timebase master gives a tempo, and a bar, beat and tick that make sense (bar and
    // beat from 1, the beat within the bar, the tick within the beat); without them only the
    // frame counts.
    bool bHasTempo = false;
    bool bHasBeats = false;
    // Beats from bar 1, beat 1 (bars of beats per bar), at the slice's start.
    double dBeats = 0;
    double dBeatsPerMinute = 0;
    // The master's tick, in beats: what its count of ticks may be off by from one cycle to the
    // next.
    double dTickBeats = 0;
    // The transport's own frame at the slice's start: it counts only while rolling.
    std::int64_t nFrame = 0;
};

// Where the engine's music stands at a moment, for the timebase master to tell the others.
struct MusicalPosition {
    // Beats from the transport's bar 1, beat 1, where the first step of playback plays at beat
    // 0; 0 while nothing plays.
    double dBeats = 0;
    double dBeatsPerMinute = 0;
};

// Whether the program is the transport's timebase master: it is not asked to be; it is; or it
// asked while another program was and waits (without taking over) until that one lets go.
enum class TransportLead : std::uint8_t { Off, Leading, Waiting };

class ITransport {
public:
    static constexpr int kBeatsPerBar = 4;
    static constexpr int kBeatType = 4;
    static constexpr double kTicksPerBeat = 1920;

    virtual TransportState State() const = 0;
    // The transport rolling, from its first frame when bFromTop, else from where it stands; the
    // next cycle at the earliest. Any program on the server may ask it.
    virtual void RequestStart(bool bFromTop) = 0;
    virtual void RequestStop() = 0;
    // The transport put at its frame nFrame, the next cycle at the earliest.
    virtual void RequestLocate(std::int64_t nFrame) = 0;

    // Asks to be (or stops being) the timebase master: while it is, the clock asks its client
    // (IClockClient::MusicAt) where the music stands every cycle the transport needs it.
    virtual void SetLead(bool bLead) = 0;
    virtual TransportLead Lead() const = 0;

protected:
    ~ITransport() = default;
};
