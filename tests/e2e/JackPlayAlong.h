// A player of the test suite's own who plays along with the program on a JACK server: it hears
// the program's output on one client's input port ("vxear"), which says it has a playback latency
// (the player hears each note that much later), and plays on another client's output port
// ("vxhands"), which says it has a capture latency (what the player plays reaches the port that
// much later). It answers the steps it hears: each note-on of the guide note is a step heard, and
// the answer to the k-th is a note played at its offset from the next step as the player will
// hear it, so offsets before the step are played too (a player anticipates the beat). So a note
// aimed at step s reaches the program at step s's frame plus both latencies plus the offset, and
// lands on step s if the program takes the latencies off exactly.
//
// Two clients, so that the graph runs the hands before the program and the ear after it, and no
// connection runs a cycle late: the ear hands each answer to the hands through a lock-free ring,
// and the hands write it at its frame in a later cycle.
//
// Threads: made and read on the test's thread; the clients' callbacks on JACK's threads.
#pragma once

#include "e2e/JackMidiClient.h"
#include "platform/system/BoundedRing.h"

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CJackPlayAlong {
public:
    struct Answer {
        double dOffset; // of a step, from the step as heard
        int nNote;
        int nVelocity;
        int nSteps; // held for
    };

    // Plays answers[k] against the step after the k-th guide heard, nStepFrames a step, on
    // nChannel (1 to 16); latencies in frames.
    CJackPlayAlong(const std::string& serverName, jack_nframes_t nPlaybackLatency,
                   jack_nframes_t nCaptureLatency, int nGuideNote, std::int64_t nStepFrames,
                   int nChannel, std::vector<Answer> answers);

    bool IsOpen() const { return m_ear.IsOpen() && m_hands.IsOpen(); }
    std::string EarPortName() const { return m_ear.PortName(); }
    std::string HandsPortName() const { return m_hands.PortName(); }
    jack_client_t* Client() const { return m_ear.Client(); }
    // Cycles either client was told the server skipped.
    std::size_t XrunCount() const { return m_ear.XrunCount() + m_hands.XrunCount(); }
    // Answers whose note-off is on the port by now; and messages that came too late for their
    // frame (written at their cycle's start).
    std::size_t Played() const { return m_nPlayed.load(std::memory_order_acquire); }
    std::size_t Late() const { return m_nLate.load(std::memory_order_relaxed); }
    // The frame the k-th guide was heard at by the ear's port (before its playback latency).
    std::vector<jack_nframes_t> GuidesHeard() const;

private:
    struct Scheduled {
        std::int64_t nFrame = 0;
        std::uint8_t status = 0;
        std::uint8_t nNote = 0;
        std::uint8_t nVelocity = 0;
        bool bLastOfAnswer = false;
    };
    static constexpr std::size_t kMaxGuides = 4096;
    static constexpr std::size_t kPending = 256;

    static int EarProcess(jack_nframes_t nFrames, void* pArg);
    static int HandsProcess(jack_nframes_t nFrames, void* pArg);
    static void EarLatency(jack_latency_callback_mode_t mode, void* pArg);
    static void HandsLatency(jack_latency_callback_mode_t mode, void* pArg);

    const jack_nframes_t m_nPlaybackLatency;
    const jack_nframes_t m_nCaptureLatency;
    const int m_nGuideNote;
    const std::int64_t m_nStepFrames;
    const std::uint8_t m_channelBits;
    const std::vector<Answer> m_answers;
    std::array<std::atomic<jack_nframes_t>, kMaxGuides> m_guides{};
    std::atomic<std::size_t> m_nGuides{0};
    std::atomic<std::size_t> m_nPlayed{0};
    std::atomic<std::size_t> m_nLate{0};
    CBoundedRing<Scheduled, 1024> m_toHands;
    // The hands' own: what waits for its frame.
    std::array<Scheduled, kPending> m_pending{};
    std::size_t m_nPending = 0;
    // Last: their callbacks use the members above.
    CJackMidiClient m_ear;
    CJackMidiClient m_hands;
};
