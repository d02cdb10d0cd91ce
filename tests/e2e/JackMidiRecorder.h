// A JACK client of the test suite's own with one MIDI input port that records every short
// message it receives, with its arrival time in seconds of the server's frame clock and the
// system time JACK gives that frame.
#pragma once

#include "e2e/JackMidiClient.h"

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class CJackMidiRecorder {
public:
    struct Event {
        double dSeconds;
        std::uint32_t dwMsg;        // packed as a short message: status in the low byte
        std::int64_t nMicroseconds; // jack_get_time's clock at the event's frame
    };

    explicit CJackMidiRecorder(const std::string& serverName);

    bool IsOpen() const { return m_client.IsOpen(); }
    // The full name of the input port, "client:port".
    std::string PortName() const { return m_client.PortName(); }
    bool WaitForConnection(bool bConnected, std::chrono::milliseconds timeout) const {
        return m_client.WaitForConnection(bConnected, timeout);
    }
    std::vector<Event> Events() const;
    jack_client_t* Client() const { return m_client.Client(); }
    std::size_t XrunCount() const { return m_client.XrunCount(); }

private:
    static constexpr std::size_t kCapacity = 4096;
    static int Process(jack_nframes_t nFrames, void* pArg);

    std::array<Event, kCapacity> m_events{};
    std::atomic<std::size_t> m_nEvents{0};
    CJackMidiClient m_client; // last: its callback uses the members above
};
