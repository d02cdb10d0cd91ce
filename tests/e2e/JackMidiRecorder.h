// A JACK client of the test suite's own with one MIDI input port that records every short
// message it receives, with its arrival time in seconds of the server's frame clock.
#pragma once

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CJackMidiRecorder {
public:
    struct Event {
        double dSeconds;
        std::uint32_t dwMsg; // packed as a short message: status in the low byte
    };

    explicit CJackMidiRecorder(const std::string& serverName);
    ~CJackMidiRecorder();
    CJackMidiRecorder(const CJackMidiRecorder&) = delete;
    CJackMidiRecorder& operator=(const CJackMidiRecorder&) = delete;

    bool IsOpen() const { return m_pClient != nullptr; }
    // The full name of the input port, "client:port".
    std::string PortName() const;
    std::vector<Event> Events() const;

private:
    static constexpr std::size_t kCapacity = 4096;
    static int Process(jack_nframes_t nFrames, void* pArg);

    jack_client_t* m_pClient = nullptr;
    jack_port_t* m_pPort = nullptr;
    double m_dSampleRate = 48000;
    std::array<Event, kCapacity> m_events{};
    std::atomic<std::size_t> m_nEvents{0};
};
