// A JACK client of the test suite's own with one MIDI output port, standing in for an
// instrument: each event a test queues goes out at the start of the next period, in queuing
// order, and the moment it was written to the port is kept (steady clock, and the server's frame)
// for timing what follows.
//
// Play from one thread at a time; the rest may be read from any thread.
#pragma once

#include "e2e/JackMidiClient.h"

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

class CJackMidiSource {
public:
    static constexpr std::size_t kCapacity = 1 << 14; // events over the source's whole life
    static constexpr std::size_t kMaxEventBytes = 32;

    explicit CJackMidiSource(const std::string& serverName);

    bool IsOpen() const { return m_client.IsOpen(); }
    // The full name of the output port, "client:port".
    std::string PortName() const { return m_client.PortName(); }
    bool WaitForConnection(bool bConnected, std::chrono::milliseconds timeout) const {
        return m_client.WaitForConnection(bConnected, timeout);
    }

    // Queues one event: a short message, a real-time byte or a whole sysex. False when it is
    // empty or too long, or kCapacity events have been queued already.
    bool Play(std::initializer_list<std::uint8_t> bytes);
    bool Play(const std::uint8_t* pBytes, std::size_t nBytes);
    std::size_t Queued() const { return m_nQueued.load(std::memory_order_acquire); }
    // How many of the queued events are on the port by now.
    std::size_t Written() const { return m_nWritten.load(std::memory_order_acquire); }
    // When event n (in queuing order, n < Written()) was written.
    std::chrono::steady_clock::time_point WrittenAt(std::size_t n) const;
    // The server's frame event n (n < Written()) was written at: the first of its period.
    jack_nframes_t WrittenFrame(std::size_t n) const;

private:
    struct Event {
        std::array<std::uint8_t, kMaxEventBytes> bytes;
        std::size_t nBytes;
        std::chrono::steady_clock::time_point written;
        jack_nframes_t nWrittenFrame;
    };

    static int Process(jack_nframes_t nFrames, void* pArg);

    std::unique_ptr<Event[]> m_events = std::make_unique<Event[]>(kCapacity);
    std::atomic<std::size_t> m_nQueued{0};
    std::atomic<std::size_t> m_nWritten{0};
    CJackMidiClient m_client; // last: its callback uses the members above
};
