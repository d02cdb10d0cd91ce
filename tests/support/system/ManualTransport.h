// A transport driven by hand, for tests of following and leading one: what JACK's transport does,
// cycle by cycle, on a hand-driven audio clock (CManualClock::SetTransport). Between cycles the
// test rolls, stops or locates it, or puts another program in as timebase master at a tempo; the
// engine's requests take effect at the next cycle, as JACK's do. While the engine leads, the
// clock asks it after each cycle where its music stands at the next one's first frame, and that
// is the transport's bar and beat from then on.
//
// Threads: the test's.
#pragma once

#include "platform/system/Transport.h"

#include <cstdint>

class CManualTransport final : public ITransport {
public:
    explicit CManualTransport(std::int64_t nSampleRate);

    // As another program would: rolling or not from the next cycle, or at a frame.
    void Roll(bool bRolling) { m_bRolling = bRolling; }
    void Locate(std::int64_t nFrame);
    // Another program as timebase master, its bar 1 at the transport's frame 0, at a tempo from
    // the transport's frame as it stands (the beats go on from there as they were); a tempo of 0
    // takes it away.
    void SetOtherMaster(double dBeatsPerMinute);
    // What the other master tells of its beats, from now on: how many of the beats its frames
    // make it says (1 as they are; 0.977 for a master whose ticks run slow), and whether its bar,
    // beat and tick make sense (not for a master that counts its bars from 0).
    void SetOtherMastersBeats(double dScale, bool bWellFormed);

    // The requests the engine made, counted.
    int StartRequests() const { return m_nStartRequests; }
    int StopRequests() const { return m_nStopRequests; }
    // What the engine told as master after the last cycle.
    const MusicalPosition& LastLeadPosition() const { return m_lead; }

    // The clock's: where the transport's frame will be at the next cycle's start, a locate asked
    // for taken; the cycle of nFrames is over, and what the engine told as master of the next
    // (null when it is not asked).
    std::int64_t FrameAfter(std::int64_t nFrames) const;
    void EndCycle(std::int64_t nFrames, const MusicalPosition* pLead);

    TransportState State() const override;
    void RequestStart(bool bFromTop) override;
    void RequestStop() override;
    void RequestLocate(std::int64_t nFrame) override;
    void SetLead(bool bLead) override;
    TransportLead Lead() const override { return m_leadState; }

private:
    double OtherMastersBeats() const;
    // What the other master tells: its beats as SetOtherMastersBeats says.
    double OtherMastersTold() const;

    std::int64_t m_nSampleRate;
    bool m_bRolling = false;
    std::int64_t m_nFrame = 0;
    std::int64_t m_nLocatedAt = 0; // the frame it was last put at
    double m_dOtherMasterTempo = 0;
    // Where the other master's tempo took over: the frame and the beats there.
    std::int64_t m_nTempoFrame = 0;
    double m_dTempoBeats = 0;
    double m_dBeatsScale = 1;
    bool m_bBeatsWellFormed = true;
    bool m_bWantLead = false;
    TransportLead m_leadState = TransportLead::Off;
    MusicalPosition m_lead;
    bool m_bLeadValid = false;
    int m_nStartRequests = 0;
    int m_nStopRequests = 0;
    bool m_bStartAsked = false;
    bool m_bStartFromTop = false;
    bool m_bStopAsked = false;
    std::int64_t m_nLocateAsked = -1;
};
