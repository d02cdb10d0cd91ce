// A JACK audio client of the test suite's own: two input ports, connected to the given output
// ports, that keep the loudest sample heard, the frame time of the first audible one, and the
// onsets: each frame where sound begins after a silence (a click, a drum's hit).
//
// Threads: JACK's process thread measures; any thread reads the figures (atomics).
#pragma once

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <string>
#include <vector>

class CJackAudioMeter {
public:
    static constexpr float kAudible = 1e-3f; // about -60 dB of full scale

    explicit CJackAudioMeter(const std::string& serverName);
    ~CJackAudioMeter();
    CJackAudioMeter(const CJackAudioMeter&) = delete;
    CJackAudioMeter& operator=(const CJackAudioMeter&) = delete;

    bool IsOpen() const { return m_pClient != nullptr; }
    jack_client_t* Client() const { return m_pClient; }
    // The audio output ports of a client, by its name; empty when it has none.
    std::vector<std::string> OutputPortsOf(const std::string& clientName) const;
    // Connects each of the ports (at most two) to an input of the meter.
    bool ConnectFrom(const std::vector<std::string>& ports);

    // Forgets what was heard so far.
    void Reset();
    float Peak() const { return m_fPeak.load(std::memory_order_relaxed); }
    // The frame time of the first audible sample since the last Reset; false when none yet.
    bool FirstAudibleFrame(jack_nframes_t& nFrame) const;
    // The frames where sound began after at least kOnsetSilence of none, in order (the first
    // kMaxOnsets of them).
    static constexpr jack_nframes_t kOnsetSilence = 2400; // 50 ms at 48 kHz
    static constexpr std::size_t kMaxOnsets = 4096;
    std::vector<jack_nframes_t> Onsets() const;

private:
    static constexpr int kPorts = 2;
    static int OnProcess(jack_nframes_t nFrames, void* pArg);

    jack_client_t* m_pClient = nullptr;
    jack_port_t* m_apPorts[kPorts] = {};
    std::atomic<float> m_fPeak{0};
    std::atomic<bool> m_bHeard{false};
    std::atomic<jack_nframes_t> m_nFirstFrame{0};
    // The process callback's own, but for the onsets it publishes through their count.
    jack_nframes_t m_nQuiet = kOnsetSilence;
    std::array<jack_nframes_t, kMaxOnsets> m_anOnsets{};
    std::atomic<std::size_t> m_nOnsets{0};
};
