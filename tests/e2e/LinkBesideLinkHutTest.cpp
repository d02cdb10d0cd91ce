// End to end with Ableton Link: the real program and LinkHut, Link's own example program, each in a
// network namespace of the test's own (a veth pair between them; nothing leaves the machine), on
// one private JACK server (dummy driver, 48 kHz) in the test's own namespace. The program, Link on
// through its settings file and a song with a note on every beat, plays to a recorder; LinkHut's
// metronome clicks on every beat into a meter; the program's window on a real X server takes the
// clicks a user gives.
//
// The program joins LinkHut's session; LinkHut's start starts the loop, each beat's note heard
// within a millisecond of LinkHut's click; LinkHut's new tempo is the program's (its notes and
// LinkHut's clicks at one rate within 0.01 beats a minute), and the program's LinkHut's (as
// LinkHut shows it, within 0.01); LinkHut's stop stops the loop, and the program's play and
// stop start and stop LinkHut.
#include "core/Loop.h"
#include "e2e/JackAudioMeter.h"
#include "e2e/JackMidiRecorder.h"
#include "e2e/JackServer.h"
#include "e2e/LinkHutPeer.h"
#include "e2e/NetworkNamespaces.h"
#include "e2e/PeerProgram.h"
#include "e2e/XSession.h"
#include "file/SongFile.h"
#include "support/MachineRequirement.h"

#include <gtest/gtest.h>

#include <jack/jack.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
constexpr auto kTimeout = 15s; // loose, for a loaded machine; waited out only on a failure
constexpr double kRate = CJackServer::kSampleRate;
constexpr std::int64_t kMillisecond = 48; // frames
constexpr double kTempoTolerance = 0.01;  // beats a minute
// The rate the session's beats move at against the tempo it says, as Link corrects its clocks.
constexpr double kNominalTolerance = 0.2;
constexpr int kBeatsCompared = 16;
constexpr auto kLinkSettling = 4s;
// Beats let pass after a new tempo before its rate is measured: Link eases the beats onto it.
constexpr std::size_t kBeatsSettling = 4;
// The program's panel, in client pixels: the play, stop and tempo-up hot-spots.
constexpr int kPlayX = 332, kStopX = 208, kTempoUpX = 295, kPanelY = 76;

const CMachineRequirement kNamespaces{"network namespaces (root, ip)", "iproute2"};
const CMachineRequirement kLinkHut{"LinkHut", "ableton-link-utils"};
const CMachineRequirement kXServer{"X server", "xvfb"};

template <class Condition>
bool WaitUntil(Condition bDone, std::chrono::milliseconds limit = kTimeout) {
    const auto giveUp = Clock::now() + limit;
    while (!bDone()) {
        if (Clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The port's playback latency: how long after its frame what is written there is heard.
std::int64_t PlaybackLatency(jack_client_t* pClient, const std::string& port) {
    jack_port_t* pPort = jack_port_by_name(pClient, port.c_str());
    if (!pPort)
        return 0;
    jack_latency_range_t range{};
    jack_port_get_latency_range(pPort, JackPlaybackLatency, &range);
    return range.max;
}

class LinkBesideLinkHut : public ::testing::Test {
protected:
    void SetUp() override {
        if (!VX_LINK_BUILT)
            GTEST_SKIP() << "the program is built without Link (VX_LINK off)";
        m_pServer = std::make_unique<CJackServer>();
        VX_REQUIRE_JACK_SERVER(*m_pServer);
        m_pNamespaces = std::make_unique<CNetworkNamespaces>();
        VX_REQUIRE_MACHINE(kNamespaces, m_pNamespaces->IsReady(), m_pNamespaces->Why());
        m_pX = std::make_unique<CXSession>();
        VX_REQUIRE_MACHINE(kXServer, m_pX->IsRunning(), m_pX->Why());
        m_pRecorder = std::make_unique<CJackMidiRecorder>(m_pServer->Name());
        m_pMeter = std::make_unique<CJackAudioMeter>(m_pServer->Name());
        ASSERT_TRUE(m_pRecorder->IsOpen() && m_pMeter->IsOpen());
        m_pHut = std::make_unique<CLinkHutPeer>(m_pNamespaces->Prefix(0));
        VX_REQUIRE_MACHINE(kLinkHut, m_pHut->IsRunning(), m_pHut->Why());
        ASSERT_TRUE(WaitUntil([&] { return m_pHut->Now().bValid; })) << "LinkHut says nothing";
        ASSERT_TRUE(m_pHut->Key('a') && m_pHut->Key('s'));
        ASSERT_TRUE(WaitUntil([&] {
            const auto status = m_pHut->Now();
            return status.bEnabled && status.bStartStopSync;
        })) << "LinkHut's Link and its start and stop not on";
        ASSERT_TRUE(WaitUntil([&] {
            return m_pMeter->ConnectFrom(m_pMeter->OutputPortsOf(CLinkHutPeer::kClientName));
        })) << "LinkHut's ports not found";
        StartProgram();
    }
    void TearDown() override {
        m_pProgram.reset();
        m_pHut.reset();
        m_pMeter.reset();
        m_pRecorder.reset();
        m_pX.reset();
        m_pNamespaces.reset();
        m_pServer.reset();
        if (!m_folder.empty()) {
            std::error_code error;
            std::filesystem::remove_all(m_folder, error);
        }
    }

    // The program in the second namespace, with settings of its own (Link on, the recorder its
    // output device, no welcome) and a one-bar song with a note on every beat at 120.
    void StartProgram() {
        char pattern[] = "/tmp/vx-link-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        const std::filesystem::path config = m_folder / "config" / "Tolvenmarck";
        std::filesystem::create_directories(config);
        std::ofstream(config / "Vortiplex.conf")
            << "[MIDI]\nOutputDeviceName=" << m_pRecorder->PortName()
            << "\nLink=1\n\n[One-shot%20information]\n1=1\n";
        CLoop loop;
        for (int s = 0; s < kStepsPerBar; s += kStepsPerBeat)
            loop.PutCell(s, 60 + s / kStepsPerBeat, MakeCell(2, 100));
        CLoop* loops[] = {&loop};
        const std::string song = (m_folder / "beats.Vortiplex").string();
        CSongFile::Save(song, 120, 1, 0, loops);
        CPeerProgram::Options options;
        options.args = {VX_PROGRAM, song};
        options.prefix = m_pNamespaces->Prefix(1);
        options.environment = {"DISPLAY=" + m_pX->Display(), "QT_QPA_PLATFORM=xcb",
                               "XDG_CONFIG_HOME=" + (m_folder / "config").string(),
                               "XDG_STATE_HOME=" + (m_folder / "state").string(),
                               "XDG_RUNTIME_DIR=" + m_folder.string()};
        m_pProgram = std::make_unique<CPeerProgram>(options);
        ASSERT_TRUE(m_pProgram->IsRunning()) << m_pProgram->Why();
        // Titled with the song it opened.
        m_window = m_pX->FindWindow("^beats\\.Vortiplex - Vortiplex 1\\.0$");
        ASSERT_FALSE(m_window.empty()) << "the program's window never showed";
        ASSERT_TRUE(m_pRecorder->WaitForConnection(true, std::chrono::milliseconds(kTimeout)));
    }

    // The frames the notes were heard at (their frame and their port's latency).
    std::vector<std::int64_t> Notes() const {
        const std::int64_t nLatency = PlaybackLatency(m_pMeter->Client(), "Vortiplex:MIDI out");
        std::vector<std::int64_t> notes;
        for (const auto& e : m_pRecorder->Events())
            if ((e.nMsg & 0xF0) == 0x90 && (e.nMsg >> 16) != 0)
                notes.push_back(std::llround(e.dSeconds * kRate) + nLatency);
        return notes;
    }
    std::vector<std::int64_t> Clicks() const {
        const std::int64_t nLatency =
            PlaybackLatency(m_pMeter->Client(), std::string(CLinkHutPeer::kClientName) + ":out_1");
        std::vector<std::int64_t> clicks;
        for (const jack_nframes_t nOnset : m_pMeter->Onsets())
            clicks.push_back(static_cast<std::int64_t>(nOnset) + nLatency);
        return clicks;
    }
    // Beats a minute over the last kBeatsCompared intervals of the notes, and over LinkHut's
    // clicks of the same beats: the rate both play at (Link's beats keep the session's tempo to
    // within its clock-drift correction, which both see alike).
    struct Rates {
        double dOurs = 0;
        double dLinkHuts = 0;
    };
    Rates RatesOfLastBeats() const {
        const auto notes = Notes();
        const auto clicks = Clicks();
        Rates rates;
        if (notes.size() < kBeatsCompared + 1)
            return rates;
        const std::int64_t nFirst = notes[notes.size() - 1 - kBeatsCompared];
        rates.dOurs = RateOf(nFirst, notes.back());
        std::int64_t nFirstClick = INT64_MAX;
        std::int64_t nLastClick = INT64_MIN;
        for (const std::int64_t nClick : clicks) {
            if (std::abs(nClick - nFirst) < std::abs(nFirstClick - nFirst))
                nFirstClick = nClick;
            if (std::abs(nClick - notes.back()) < std::abs(nLastClick - notes.back()))
                nLastClick = nClick;
        }
        rates.dLinkHuts = RateOf(nFirstClick, nLastClick);
        return rates;
    }
    static double RateOf(std::int64_t nFirst, std::int64_t nLast) {
        return 60.0 * kRate * kBeatsCompared / static_cast<double>(nLast - nFirst);
    }
    bool Click(int x) const { return m_pX->Click(m_window, x, kPanelY); }

    std::unique_ptr<CJackServer> m_pServer;
    std::unique_ptr<CNetworkNamespaces> m_pNamespaces;
    std::unique_ptr<CXSession> m_pX;
    std::unique_ptr<CJackMidiRecorder> m_pRecorder;
    std::unique_ptr<CJackAudioMeter> m_pMeter;
    std::unique_ptr<CLinkHutPeer> m_pHut;
    std::unique_ptr<CPeerProgram> m_pProgram;
    std::filesystem::path m_folder;
    std::string m_window;
};

TEST_F(LinkBesideLinkHut, TempoBeatsStartAndStopAreSharedEitherWay) {
    ASSERT_TRUE(WaitUntil([&] { return m_pHut->Now().nPeers == 1; }))
        << "the program never joined LinkHut's session";
    // Link measures the other's clock against its own for a while after it finds it; until then
    // the two may disagree on a beat's time by a few milliseconds.
    std::this_thread::sleep_for(kLinkSettling);

    // LinkHut starts: the loop starts with it, each beat's note on its click.
    ASSERT_TRUE(m_pHut->Key(' '));
    ASSERT_TRUE(WaitUntil([&] { return Notes().size() >= 10; }))
        << "LinkHut's start did not start the loop";
    const std::vector<std::int64_t> notes = Notes();
    const std::vector<std::int64_t> clicks = Clicks();
    for (std::size_t i = 1; i < notes.size(); ++i) {
        std::int64_t nBest = INT64_MAX;
        for (const std::int64_t nClick : clicks)
            nBest = std::min(nBest, std::abs(nClick - notes[i]));
        EXPECT_LE(nBest, kMillisecond)
            << "note " << i << " is " << nBest << " frames from LinkHut's nearest click";
    }

    // LinkHut two beats a minute faster (a key each, the second once the first has taken
    // effect: it adds one to the tempo it sees): the program's notes at its tempo.
    for (int i = 0; i < 2; ++i) {
        const double dBefore = m_pHut->Now().dTempo;
        ASSERT_TRUE(m_pHut->Key('e'));
        ASSERT_TRUE(WaitUntil([&] { return m_pHut->Now().dTempo > dBefore + 0.5; }));
    }
    const double dHutTempo = m_pHut->Now().dTempo;
    const std::size_t nAtChange = Notes().size();
    ASSERT_TRUE(WaitUntil(
        [&] { return Notes().size() >= nAtChange + kBeatsSettling + kBeatsCompared + 1; }, 30s));
    Rates rates = RatesOfLastBeats();
    EXPECT_NEAR(rates.dOurs, rates.dLinkHuts, kTempoTolerance) << "LinkHut at " << dHutTempo;
    EXPECT_NEAR(rates.dOurs, dHutTempo, kNominalTolerance);

    // The program a beat a minute faster (the tempo-up hot-spot): LinkHut's tempo.
    ASSERT_TRUE(Click(kTempoUpX));
    EXPECT_TRUE(WaitUntil([&] {
        return std::abs(m_pHut->Now().dTempo - (dHutTempo + 1)) <= kTempoTolerance;
    })) << "LinkHut's tempo "
        << m_pHut->Now().dTempo << ", not " << dHutTempo + 1;
    const std::size_t nAtOurs = Notes().size();
    ASSERT_TRUE(WaitUntil(
        [&] { return Notes().size() >= nAtOurs + kBeatsSettling + kBeatsCompared + 1; }, 30s));
    rates = RatesOfLastBeats();
    EXPECT_NEAR(rates.dOurs, rates.dLinkHuts, kTempoTolerance);
    EXPECT_NEAR(rates.dOurs, dHutTempo + 1, kNominalTolerance);

    // LinkHut stops: so does the loop.
    ASSERT_TRUE(m_pHut->Key(' '));
    ASSERT_TRUE(WaitUntil([&] { return !m_pHut->Now().bPlaying; }));
    std::this_thread::sleep_for(1s);
    const std::size_t nAtStop = Notes().size();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(Notes().size(), nAtStop) << "notes after LinkHut stopped the session";

    // The program's play and stop start and stop LinkHut.
    ASSERT_TRUE(Click(kPlayX));
    EXPECT_TRUE(WaitUntil([&] { return m_pHut->Now().bPlaying; }))
        << "the program's play did not start LinkHut";
    ASSERT_TRUE(Click(kStopX));
    EXPECT_TRUE(WaitUntil([&] { return !m_pHut->Now().bPlaying; }))
        << "the program's stop did not stop LinkHut";
}

} // namespace
