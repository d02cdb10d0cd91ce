/*
 * Opens and activates a client on the named server, and as timebase master fills in bar, beat and
 * tick for JACK. BecomeMaster hands over this object with the callback, which reads nothing from
 * it but the atomic tempo. Each position is worked out afresh from its frame, so a locate needs no
 * state carried over.
 */
#include "e2e/JackTransportClient.h"

#include <cmath>

namespace {
constexpr int kBeatsPerBar = 4;
constexpr double kTicksPerBeat = 1920;
constexpr double kSecondsPerMinute = 60;
} // namespace

CJackTransportClient::CJackTransportClient(const std::string& serverName) {
    jack_status_t status;
    m_pClient = jack_client_open("vxtransport",
                                 static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                 &status, serverName.c_str());
    // A client that can't be activated is closed and nulled, so IsOpen reports false and the
    // destructor doesn't close it again.
    if (m_pClient && jack_activate(m_pClient) != 0) {
        jack_client_close(m_pClient);
        m_pClient = nullptr;
    }
}

CJackTransportClient::~CJackTransportClient() {
    if (!m_pClient)
        return;
    jack_deactivate(m_pClient);
    jack_client_close(m_pClient);
}

bool CJackTransportClient::BecomeMaster(double dBeatsPerMinute) {
    // Stored before the callback is registered, so its first call already finds the tempo.
    m_dTempo = dBeatsPerMinute;
    constexpr int kUnconditional = 0;
    return jack_set_timebase_callback(m_pClient, kUnconditional, OnTimebase, this) == 0;
}

bool CJackTransportClient::ReleaseMaster() {
    return jack_release_timebase(m_pClient) == 0;
}

void CJackTransportClient::OnTimebase(jack_transport_state_t, jack_nframes_t,
                                      jack_position_t* pPosition, int, void* pArg) {
    const double dTempo = static_cast<CJackTransportClient*>(pArg)->m_dTempo.load();
    // At 150 beats a minute and 48,000 frames a second, frame 105,600 is beat 5.5: bar 2, beat 2,
    // tick 960, with the bar starting at tick 7,680.
    const double dBeats = pPosition->frame * dTempo / (kSecondsPerMinute * pPosition->frame_rate);
    const double dWhole = std::floor(dBeats);
    const auto nWhole = static_cast<long>(dWhole);
    pPosition->valid = JackPositionBBT;
    pPosition->beats_per_bar = kBeatsPerBar;
    pPosition->beat_type = kBeatsPerBar;
    pPosition->ticks_per_beat = kTicksPerBeat;
    pPosition->beats_per_minute = dTempo;
    pPosition->bar = static_cast<int>(nWhole / kBeatsPerBar) + 1;
    pPosition->beat = static_cast<int>(nWhole % kBeatsPerBar) + 1;
    // The tick to a fraction too, as a master may give it.
    const double dTick = (dBeats - dWhole) * kTicksPerBeat;
    pPosition->tick = static_cast<int>(dTick);
    pPosition->tick_double = dTick;
    pPosition->valid = static_cast<jack_position_bits_t>(pPosition->valid | JackTickDouble);
    pPosition->bar_start_tick = (pPosition->bar - 1) * kBeatsPerBar * kTicksPerBeat;
}
