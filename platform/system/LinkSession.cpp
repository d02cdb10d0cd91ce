// The session through Link's own classes: its real-time capture and commit in the engine's slices,
// its application calls for joining and leaving.
#include "platform/system/LinkSession.h"

#include <ableton/Link.hpp>

#include <chrono>
#include <optional>

namespace {

using Micros = std::chrono::microseconds;

// Everything from Tempo to Stop reads or changes m_state, which is empty until the first Capture,
// so Capture must come first.
class CLinkSession final : public ILinkSession {
public:
    explicit CLinkSession(double dTempo) : m_link(dTempo) {}
    ~CLinkSession() override { m_link.enable(false); }

    void Enable(bool bOn) override {
        // Set before joining, so that start and stop are already shared when the link comes up.
        m_link.enableStartStopSync(bOn);
        m_link.enable(bOn);
    }
    bool IsEnabled() const override { return m_link.isEnabled(); }
    std::size_t PeerCount() const override { return m_link.numPeers(); }

    void Capture() override {
        m_state.emplace(m_link.captureAudioSessionState());
        m_bChanged = false;
    }
    void Commit() override {
        // A slice that only read sends nothing, and clearing the flag keeps a second Commit from
        // sending the same changes again.
        if (m_state && m_bChanged)
            m_link.commitAudioSessionState(*m_state);
        m_bChanged = false;
    }
    double Tempo() const override { return m_state->tempo(); }
    double BeatAt(std::int64_t nMicros) const override {
        return m_state->beatAtTime(Micros(nMicros), kQuantum);
    }
    std::int64_t MicrosAt(double dBeat) const override {
        return m_state->timeAtBeat(dBeat, kQuantum).count();
    }
    bool IsPlaying() const override { return m_state->isPlaying(); }
    std::int64_t PlayingSince() const override { return m_state->timeForIsPlaying().count(); }
    void SetTempo(double dTempo, std::int64_t nAtMicros) override {
        // The beat at nAtMicros stays what it was; beats after it follow at the new tempo.
        m_state->setTempo(dTempo, Micros(nAtMicros));
        m_bChanged = true;
    }
    void Start(std::int64_t nAtMicros) override {
        // With peers, beat 0 waits for the next bar line: a time one beat into a bar of 4 puts it
        // 3 beats later, 1.5 s at 120 BPM.
        m_state->setIsPlayingAndRequestBeatAtTime(true, Micros(nAtMicros), 0, kQuantum);
        m_bChanged = true;
    }
    void StartWithSession() override {
        // Moves only the beat count, not the playing state, and has no effect while the session is
        // stopped.
        m_state->requestBeatAtStartPlayingTime(0, kQuantum);
        m_bChanged = true;
    }
    void Stop(std::int64_t nAtMicros) override {
        m_state->setIsPlaying(false, Micros(nAtMicros));
        m_bChanged = true;
    }

private:
    ableton::Link m_link;
    // The slice's capture, and whether the slice changed it.
    std::optional<ableton::Link::SessionState> m_state;
    bool m_bChanged = false;
};

} // namespace

std::unique_ptr<ILinkSession> MakeNetworkLinkSession(double dTempo) {
    return std::make_unique<CLinkSession>(dTempo);
}

bool NetworkLinkSessionsBuilt() {
    return true;
}
