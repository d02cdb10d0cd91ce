// A JACK client of the test suite's own with one MIDI output port that plays a planned list of
// events, each at its exact frame of the server's clock: a MIDI clock's source (clocks, Start,
// Stop, Continue, song position pointers) as a drum machine or another program sends it. The
// frames are counted from an origin the source takes in the first cycle after Play, a lead after
// that cycle's start, so that no event of the plan is due before the source has begun. Its process
// callback writes every event in the cycle that holds its frame, at its offset, and keeps the frame
// it went out at: the frame planned, or the start of a later cycle for one whose cycle the server
// skipped.
//
// Threads: Play from one thread while nothing plays (before the first, or once Done); the
// queries from any thread; the process callback on JACK's thread, where nothing is allocated.
#pragma once

#include "e2e/JackMidiClient.h"

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class CJackClockSource {
public:
    static constexpr std::size_t kMaxEventBytes = 3;

    struct Event {
        std::int64_t nFrame = 0; // from the origin
        std::array<std::uint8_t, kMaxEventBytes> bytes{};
        std::size_t nBytes = 0;
    };
    // An event of one to three bytes at a frame from the origin.
    static Event At(std::int64_t nFrame, std::initializer_list<std::uint8_t> bytes);

    explicit CJackClockSource(const std::string& serverName);

    bool IsOpen() const { return m_client.IsOpen(); }
    // The full name of the output port, "client:port".
    std::string PortName() const { return m_client.PortName(); }
    bool WaitForConnection(bool bConnected, std::chrono::milliseconds timeout) const {
        return m_client.WaitForConnection(bConnected, timeout);
    }
    jack_client_t* Client() const { return m_client.Client(); }
    std::size_t XrunCount() const { return m_client.XrunCount(); }

    // Plays the plan (in frame order, none before frame 0) from an origin nLeadFrames after the
    // start of the next cycle. False, and nothing played, while another plan plays or for a plan
    // out of order.
    bool Play(std::vector<Event> plan, jack_nframes_t nLeadFrames);
    // Every event of the plan is on the port.
    bool Done() const { return m_state.load(std::memory_order_acquire) == State::Done; }
    // The origin's frame on the server's clock, once the source has begun.
    std::int64_t Origin() const { return m_nOrigin.load(std::memory_order_acquire); }
    // How many events of the plan are on the port by now, and the server's frame event n
    // (n < Written()) went out at.
    std::size_t Written() const { return m_nWritten.load(std::memory_order_acquire); }
    std::int64_t WrittenFrame(std::size_t n) const { return m_written[n]; }

private:
    enum class State : std::uint8_t { Idle, Armed, Playing, Done };

    static int Process(jack_nframes_t nFrames, void* pArg);
    void WriteDue(void* pBuffer, std::int64_t nCycleStart, jack_nframes_t nFrames);

    // Handed to the process callback whole before it is armed, and left alone by the test thread
    // until the callback says it is done with them.
    std::vector<Event> m_plan;
    std::vector<std::int64_t> m_written;
    jack_nframes_t m_nLead = 0;
    std::atomic<State> m_state{State::Idle};
    std::atomic<std::int64_t> m_nOrigin{0};
    std::atomic<std::size_t> m_nWritten{0};
    CJackMidiClient m_client; // last: its callback uses the members above
};
