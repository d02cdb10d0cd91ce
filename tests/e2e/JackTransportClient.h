// A JACK client of the test suite's own that works the server's transport as another program
// would: it starts, stops and locates it, reads it, and can be the timebase master at a steady
// tempo (bar 1 at the transport's frame 0, four beats a bar, 1920 ticks a beat).
//
// Threads: one test thread; the timebase callback on JACK's.
#pragma once

#include <jack/jack.h>
#include <jack/transport.h>

#include <atomic>
#include <string>

class CJackTransportClient {
public:
    explicit CJackTransportClient(const std::string& serverName);
    ~CJackTransportClient();
    CJackTransportClient(const CJackTransportClient&) = delete;
    CJackTransportClient& operator=(const CJackTransportClient&) = delete;

    bool IsOpen() const { return m_pClient != nullptr; }
    jack_client_t* Client() const { return m_pClient; }

    void Start() { jack_transport_start(m_pClient); }
    void Stop() { jack_transport_stop(m_pClient); }
    void Locate(jack_nframes_t nFrame) { jack_transport_locate(m_pClient, nFrame); }
    jack_transport_state_t Query(jack_position_t& position) const {
        return jack_transport_query(m_pClient, &position);
    }

    // Takes the timebase unconditionally at a tempo, or lets it go; false when JACK refused.
    bool BecomeMaster(double dBeatsPerMinute);
    bool ReleaseMaster();

private:
    static void OnTimebase(jack_transport_state_t, jack_nframes_t, jack_position_t* pPosition, int,
                           void* pArg);

    jack_client_t* m_pClient = nullptr;
    std::atomic<double> m_dTempo{0};
};
