/*
 * Starts a Hydrogen process under a temporary home folder, waits until it shows up on the JACK
 * server, and then steers it with OSC datagrams. The constructor runs in a fixed order: port, home
 * folder, settings, process, socket, wait for ports. The chosen port goes into the settings file
 * and is also the address SendPacket sends to, so both ends agree on it. A step that fails returns
 * early with m_bReady still false, and the destructor copes with whatever had been set up by then.
 */
#include "e2e/HydrogenPeer.h"

#include <jack/jack.h>

#include <arpa/inet.h>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr auto kPoll = std::chrono::milliseconds(100);
// After its ports appear, for its OSC server and its transport handling to be up.
constexpr auto kSettle = std::chrono::milliseconds(1500);
constexpr std::size_t kOscAlign = 4;

// A free UDP port on the loopback interface for its OSC server: the system's pick, let go at once.
int FreeUdpPort() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    // The port stays 0 from the braces, which asks bind to pick one; getsockname then reads the
    // pick back. If any call fails, 0 is returned, and the constructor takes that as no port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLength = sizeof address;
    int nPort = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &nLength) == 0)
        nPort = ntohs(address.sin_port);
    if (fd >= 0)
        close(fd);
    return nPort;
}

// An OSC string: its bytes, a 0 and more up to a multiple of four.
std::string OscString(const std::string& text) {
    std::string padded = text;
    // The 0 is added even when the text already fills a multiple of four: 4 bytes become 8, while
    // "," becomes 4.
    padded.push_back('\0');
    while (padded.size() % kOscAlign != 0)
        padded.push_back('\0');
    return padded;
}

// Changes the first match only; where the text is not found, the settings stay as they were.
void Replace(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t n = text.find(from);
    if (n != std::string::npos)
        text.replace(n, from.size(), to);
}

} // namespace

CHydrogenPeer::CHydrogenPeer(Role role) {
    m_nOscPort = FreeUdpPort();
    // An array and not a literal, since mkdtemp writes the folder's name over the X's.
    char pattern[] = "/tmp/vx-hydrogen-XXXXXX";
    if (!mkdtemp(pattern)) {
        m_why = "no home folder for it";
        return;
    }
    m_home = pattern;
    if (m_nOscPort == 0 || !WriteSettings(role)) {
        m_why = m_why.empty() ? "no free port for its OSC server" : m_why;
        return;
    }
    CPeerProgram::Options options;
    options.args = {kProgram};
    options.environment = {"HOME=" + m_home, "QT_QPA_PLATFORM=offscreen",
                           "XDG_RUNTIME_DIR=" + m_home};
    m_pProgram = std::make_unique<CPeerProgram>(options);
    if (!m_pProgram->IsRunning()) {
        m_why = m_pProgram->Why();
        return;
    }
    // Opened before the wait, so that the Lead request below has a socket to go out on.
    m_fdOsc = socket(AF_INET, SOCK_DGRAM, 0);
    m_bReady = WaitForPorts();
    if (m_bReady && role == Role::Lead)
        SetTimebaseMaster(true);
}

CHydrogenPeer::~CHydrogenPeer() {
    // Stop needs the socket, so it comes before the close, and the program is let go before its
    // home folder is deleted. The error_code form keeps remove_all from throwing out of the
    // destructor.
    if (m_bReady)
        Stop();
    m_pProgram.reset();
    if (m_fdOsc >= 0)
        close(m_fdOsc);
    if (!m_home.empty()) {
        std::error_code error;
        std::filesystem::remove_all(m_home, error);
    }
}

bool CHydrogenPeer::WriteSettings(Role role) {
    std::ifstream in(kDefaultSettings);
    if (!in) {
        m_why = std::string("its default settings are not there: ") + kDefaultSettings;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string settings = text.str();
    Replace(settings, "<audio_driver>Auto</audio_driver>", "<audio_driver>JACK</audio_driver>");
    Replace(settings, "<use_metronome>false</use_metronome>",
            "<use_metronome>true</use_metronome>");
    Replace(settings, "<showDevelWarning>true</showDevelWarning>",
            "<showDevelWarning>false</showDevelWarning>");
    Replace(settings, "<restoreLastSong>true</restoreLastSong>",
            "<restoreLastSong>false</restoreLastSong>");
    Replace(settings, "<oscEnabled>false</oscEnabled>", "<oscEnabled>true</oscEnabled>");
    Replace(settings, "<oscServerPort>9000</oscServerPort>",
            "<oscServerPort>" + std::to_string(m_nOscPort) + "</oscServerPort>");
    if (role == Role::Lead)
        Replace(settings, "<jack_timebase_enabled>false</jack_timebase_enabled>",
                "<jack_timebase_enabled>true</jack_timebase_enabled>");
    // Under the folder passed to the process as HOME, so these settings are read in place of the
    // user's own.
    const std::filesystem::path folder = std::filesystem::path(m_home) / ".hydrogen";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::ofstream out(folder / "hydrogen.conf");
    out << settings;
    return static_cast<bool>(out);
}

bool CHydrogenPeer::WaitForPorts() {
    jack_status_t status;
    // This client is only for looking up the port. JackNoStartServer makes the open fail when no
    // server runs, instead of starting one.
    jack_client_t* pClient = jack_client_open("vxhydrogenwatch", JackNoStartServer, &status);
    if (!pClient) {
        m_why = "no JACK server to watch it on";
        return false;
    }
    const auto giveUp = std::chrono::steady_clock::now() + kStartTimeout;
    bool bPorts = false;
    // Ends on the first of three: the port is there, the process has ended, or kStartTimeout has
    // passed.
    while (!bPorts && !m_pProgram->HasEnded() && std::chrono::steady_clock::now() < giveUp) {
        bPorts = jack_port_by_name(pClient, LeftPort().c_str()) != nullptr;
        if (!bPorts)
            std::this_thread::sleep_for(kPoll);
    }
    jack_client_close(pClient);
    if (!bPorts) {
        m_why = m_pProgram->HasEnded() ? "it ended at start" : "its ports never came";
        return false;
    }
    std::this_thread::sleep_for(kSettle);
    return true;
}

void CHydrogenPeer::Send(const std::string& address) {
    // A message without arguments still carries its type tag string, a lone comma.
    SendPacket(OscString(address) + OscString(","));
}

void CHydrogenPeer::Send(const std::string& address, float fValue) {
    const auto nBits = std::bit_cast<std::uint32_t>(fValue);
    std::string packet = OscString(address) + OscString(",f");
    // Highest byte first, as OSC wants: 1.0f is 0x3F800000 and goes out as 3F 80 00 00 on a host
    // of either byte order.
    for (int nShift = 24; nShift >= 0; nShift -= 8)
        packet.push_back(static_cast<char>((nBits >> nShift) & 0xFF));
    SendPacket(packet);
}

void CHydrogenPeer::SendPacket(const std::string& packet) {
    if (m_fdOsc < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(m_nOscPort));
    sendto(m_fdOsc, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&address),
           sizeof address);
}
