// A session of Ableton Link: the programs on the network that share one tempo and one beat grid
// (bars of kQuantum beats), and whether they play, each on its own clock. The engine reads the
// session's timeline in its real-time slices (the audio clock's host time, CClockSlice::HostMicros)
// and changes it there: its tempo, a start on the session's next bar, a stop. Times are
// microseconds of the system's raw monotonic clock (CLOCK_MONOTONIC_RAW), JACK's and Link's alike.
//
// Made with MakeLinkSession, which gives null in a build without Link (VX_LINK off).
//
// Threads: Enable on the user-interface thread; IsEnabled and PeerCount on any; the timeline's
// calls (Capture to Commit) on the engine's real-time thread only, one slice at a time, where
// they never allocate, lock or make a system call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class ILinkSession {
public:
    // Beats to the bar the programs share: where a start falls and what phase is kept.
    static constexpr double kQuantum = 4;

    virtual ~ILinkSession() = default;

    // Joins the session on the network, with start and stop shared with the programs that share
    // them, or leaves it. Never waits for the network.
    virtual void Enable(bool bOn) = 0;
    virtual bool IsEnabled() const = 0;
    // The other programs in the session now.
    virtual std::size_t PeerCount() const = 0;

    // The session's timeline as it stands, for the slice (nothing is shared until Commit).
    virtual void Capture() = 0;
    // What the slice changed, to the session.
    virtual void Commit() = 0;
    virtual double Tempo() const = 0;
    // The beat at a time (its phase in kQuantum the session's, its count the program's own: beat
    // 0 is where playback started), and the time of a beat.
    virtual double BeatAt(std::int64_t nMicros) const = 0;
    virtual std::int64_t MicrosAt(double dBeat) const = 0;
    // Whether the session plays, and since or from when.
    virtual bool IsPlaying() const = 0;
    virtual std::int64_t PlayingSince() const = 0;
    virtual void SetTempo(double dTempo, std::int64_t nAtMicros) = 0;
    // Playback starting, beat 0 at the time (alone) or at the next bar of the session's after it.
    virtual void Start(std::int64_t nAtMicros) = 0;
    // Another program started the session: beat 0 where it starts playing.
    virtual void StartWithSession() = 0;
    virtual void Stop(std::int64_t nAtMicros) = 0;
};

// A session at a tempo, not yet joined; null in a build without Link. User-interface thread.
std::unique_ptr<ILinkSession> MakeLinkSession(double dTempo);
// Whether sessions can be made: the build has Link (VX_LINK), or a maker is installed.
bool LinkSessionsAvailable();

// Where sessions are made. Null (the program's case): Link's own, on the machine's network. A test
// installs a maker of sessions driven by hand, so that no test joins the network it runs on;
// sessions made while it is installed are its. Returns the one installed until now.
using LinkSessionMaker = std::unique_ptr<ILinkSession> (*)(double dTempo);
LinkSessionMaker SetLinkSessionMaker(LinkSessionMaker maker);

// Link's own session (LinkSession.cpp), or null in a build without it (NoLinkSession.cpp).
std::unique_ptr<ILinkSession> MakeNetworkLinkSession(double dTempo);
bool NetworkLinkSessionsBuilt();
