// A JACK client of the test suite's own that watches the server's transport from its process
// callback, as every client sees it in the cycle: it keeps each cycle in which the transport began
// to roll, stopped, or jumped while rolling (a locate), with the server's frame at the cycle's
// start and the transport's frame there. From a rolling mark on, until the next, transport frame
// t is at server frame nCycleFrame + (t - nTransportFrame).
//
// Threads: the queries from any thread; the watching on JACK's process thread, where nothing is
// allocated.
#pragma once

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CJackTransportProbe {
public:
    struct Mark {
        std::int64_t nCycleFrame = 0;     // the server's frame the cycle starts at
        std::int64_t nTransportFrame = 0; // the transport's frame at that cycle's start
        bool bRolling = false;
    };

    explicit CJackTransportProbe(const std::string& serverName);
    ~CJackTransportProbe();
    CJackTransportProbe(const CJackTransportProbe&) = delete;
    CJackTransportProbe& operator=(const CJackTransportProbe&) = delete;

    bool IsOpen() const { return m_pClient != nullptr; }
    std::vector<Mark> Marks() const;
    // Cycles the server reported missed since the probe was opened.
    std::size_t XrunCount() const { return m_nXruns.load(std::memory_order_relaxed); }

private:
    static constexpr std::size_t kCapacity = 4096;

    static int Process(jack_nframes_t nFrames, void* pArg);
    static int OnXrun(void* pArg);
    void Keep(const Mark& mark);

    std::array<Mark, kCapacity> m_marks{};
    std::atomic<std::size_t> m_nMarks{0};
    std::atomic<std::size_t> m_nXruns{0};
    // The process callback's own: the transport as the last cycle left it.
    bool m_bRolling = false;
    std::int64_t m_nNextTransportFrame = 0;
    jack_client_t* m_pClient = nullptr;
};
