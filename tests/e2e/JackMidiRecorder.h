// A JACK client of the test suite's own with one MIDI input port that records every short
// message it receives, with its arrival frame on the server's frame clock (and that in seconds)
// and the system time JACK gives that frame.
//
// Threads: the queries from any thread; the recording on JACK's process thread.
#pragma once

#include "e2e/JackMidiClient.h"

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CJackMidiRecorder {
public:
    struct Event {
        double dSeconds;
        std::uint32_t nMsg;         // packed as a short message: status in the low byte
        std::int64_t nMicroseconds; // jack_get_time's clock at the event's frame
        jack_nframes_t nFrame;      // the server's frame it arrived at
    };
    // Events a test keeps; a benchmark of a long run asks for more. What comes beyond is dropped.
    static constexpr std::size_t kDefaultCapacity = 4096;

    explicit CJackMidiRecorder(const std::string& serverName,
                               std::size_t nCapacity = kDefaultCapacity);

    bool IsOpen() const { return m_client.IsOpen(); }
    // The full name of the input port, "client:port".
    std::string PortName() const { return m_client.PortName(); }
    bool WaitForConnection(bool bConnected, std::chrono::milliseconds timeout) const {
        return m_client.WaitForConnection(bConnected, timeout);
    }
    std::vector<Event> Events() const;
    // The frame after the last cycle the recorder ran (0 before its first): what was due before
    // it and is not among the events never came.
    jack_nframes_t CycleEnd() const { return m_nCycleEnd.load(std::memory_order_acquire); }
    jack_client_t* Client() const { return m_client.Client(); }
    std::size_t XrunCount() const { return m_client.XrunCount(); }

private:
    static int Process(jack_nframes_t nFrames, void* pArg);

    const std::size_t m_nCapacity;
    std::unique_ptr<Event[]> m_events;
    std::atomic<std::size_t> m_nEvents{0};
    std::atomic<jack_nframes_t> m_nCycleEnd{0};
    CJackMidiClient m_client; // last: its callback uses the members above
};
