// A Link session driven by hand, for tests of the engine in one: a timeline of one tempo from an
// origin (beat 0 at a time), the session's bars kept by the others (their phase), and whether it
// plays, which the test changes as another program on the network would; what the engine asks in
// its slices takes effect when it commits, as Link's does. The session's bar grid: its beat 0 at
// the others' origin, bars of kQuantum beats; a start with others in the session waits for the
// next bar, alone it is at once.
//
// Threads: the test's (the engine's slices run on it too, on a hand-driven clock).
#pragma once

#include "platform/system/LinkSession.h"

#include <cstdint>

class CManualLinkSession final : public ILinkSession {
public:
    explicit CManualLinkSession(double dTempo) : m_dTempo(dTempo) {}

    // As other programs would: in the session or not, a new tempo from a time (the beats and the
    // bars going on from where they were), a start or a stop at a time.
    void SetOthers(std::size_t nPeers) { m_nPeers = nPeers; }
    void OthersSetTempo(double dTempo, double dAtMicros);
    void OthersStart(double dAtMicros);
    void OthersStop(double dAtMicros);
    // The engine's beats put elsewhere by so many (as a start's beat 0 is moved to the session's
    // bar once others are heard of).
    void MoveBeats(double dBeats) { m_dOrigin -= dBeats * kMicrosPerMinute / m_dTempo; }
    // The session's bar grid: its beat (in the others' count) at a time.
    double SessionBeatAt(double dMicros) const;
    // The engine's beat at a time, and the time of its beat, to the fraction.
    double Beat(double dMicros) const {
        return (dMicros - m_dOrigin) * m_dTempo / kMicrosPerMinute;
    }
    double Micros(double dBeat) const { return m_dOrigin + dBeat * kMicrosPerMinute / m_dTempo; }
    int Commits() const { return m_nCommits; }

    void Enable(bool bOn) override { m_bEnabled = bOn; }
    bool IsEnabled() const override { return m_bEnabled; }
    std::size_t PeerCount() const override { return m_nPeers; }
    void Capture() override {}
    void Commit() override { ++m_nCommits; }
    double Tempo() const override { return m_dTempo; }
    double BeatAt(std::int64_t nMicros) const override {
        return Beat(static_cast<double>(nMicros));
    }
    std::int64_t MicrosAt(double dBeat) const override;
    bool IsPlaying() const override { return m_bPlaying; }
    std::int64_t PlayingSince() const override;
    void SetTempo(double dTempo, std::int64_t nAtMicros) override;
    void Start(std::int64_t nAtMicros) override;
    void StartWithSession() override;
    void Stop(std::int64_t nAtMicros) override;

private:
    static constexpr double kMicrosPerMinute = 60e6;
    void Retempo(double dTempo, double dAtMicros);
    // Beat 0 at the time, or with others at the session's next bar from it.
    void BeatZeroAt(double dMicros);

    double m_dTempo;
    double m_dOrigin = 0;        // the engine's beat 0, microseconds
    double m_dSessionOrigin = 0; // the session's bar grid's beat 0
    bool m_bEnabled = false;
    std::size_t m_nPeers = 0;
    bool m_bPlaying = false;
    double m_dPlayingSince = 0;
    int m_nCommits = 0;
};
