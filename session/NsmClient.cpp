#include "session/NsmClient.h"

#include <unistd.h>

#include <string_view>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kAnnounce = "/nsm/server/announce";
constexpr const char* kReply = "/reply";
constexpr const char* kError = "/error";
constexpr const char* kOpen = "/nsm/client/open";
constexpr const char* kSave = "/nsm/client/save";
constexpr const char* kShowGui = "/nsm/client/show_optional_gui";
constexpr const char* kHideGui = "/nsm/client/hide_optional_gui";
constexpr const char* kIsDirty = "/nsm/client/is_dirty";
constexpr const char* kIsClean = "/nsm/client/is_clean";
constexpr const char* kGuiIsShown = "/nsm/client/gui_is_shown";
constexpr const char* kGuiIsHidden = "/nsm/client/gui_is_hidden";
constexpr std::string_view kDirtyCapability = ":dirty:";
constexpr std::string_view kOptionalGuiCapability = ":optional-gui:";
// How long the client's thread waits for a message at a time: how soon it sees that it is to
// stop, or that the answer limit has passed.
constexpr int kListenSliceMs = 50;
constexpr const char* kAnyPort = "0";

// liblo's own reports of a bad message or a failed send would go to the terminal.
void Quiet(int, const char*, const char*) {}

bool HasArgs(const std::string& types, std::string_view expected) {
    return types == expected;
}

// A string argument's characters. Read through the pointer itself: liblo aligns its arguments to
// four bytes, less than the union of every type asks, so its members are not to be touched.
const char* String(lo_arg* pArg) {
    return reinterpret_cast<const char*>(pArg);
}

} // namespace

std::unique_ptr<CNsmClient> CNsmClient::Announce(const std::string& url, const SProgram& program,
                                                 INsmSession& session, Post post, std::string& why,
                                                 std::chrono::milliseconds answerLimit) {
    std::optional<CNsmServerAddress> address = CNsmServerAddress::FromUrl(url, why);
    if (!address)
        return nullptr;
    lo_address pServer = lo_address_new_from_url(url.c_str());
    // Port 0: the system's choice. liblo's own choice, with no port given, draws from a random
    // sequence seeded by the second, so programs started together try the same ports and may
    // all fail.
    lo_server pSocket = lo_server_new_with_proto(kAnyPort, LO_UDP, Quiet);
    if (!pServer || !pSocket) {
        why = "no socket for the session's messages";
        if (pServer)
            lo_address_free(pServer);
        if (pSocket)
            lo_server_free(pSocket);
        return nullptr;
    }
    std::unique_ptr<CNsmClient> pClient(new CNsmClient(
        std::move(*address), pServer, pSocket, program, session, std::move(post), answerLimit));
    lo_message message = lo_message_new();
    lo_message_add_string(message, program.name.c_str());
    lo_message_add_string(message, program.capabilities.c_str());
    lo_message_add_string(message, program.executable.c_str());
    lo_message_add_int32(message, kApiMajor);
    lo_message_add_int32(message, kApiMinor);
    lo_message_add_int32(message, static_cast<std::int32_t>(getpid()));
    pClient->SendMessage(kAnnounce, message);
    return pClient;
}

CNsmClient::CNsmClient(CNsmServerAddress address, lo_address pServer, lo_server pSocket,
                       const SProgram& program, INsmSession& session, Post post,
                       std::chrono::milliseconds answerLimit)
    : m_address(std::move(address)), m_pServer(pServer), m_pSocket(pSocket), m_session(session),
      m_post(std::move(post)), m_answerLimit(answerLimit),
      m_bTellsDirty(program.capabilities.find(kDirtyCapability) != std::string::npos),
      m_bTellsGui(program.capabilities.find(kOptionalGuiCapability) != std::string::npos),
      m_pLink(std::make_shared<SLink>(SLink{this})) {
    lo_server_add_method(m_pSocket, nullptr, nullptr, OnMessage, this);
    m_thread = std::thread([this] { Listen(); });
}

CNsmClient::~CNsmClient() {
    m_bStop = true;
    m_thread.join();
    m_pLink->pClient = nullptr;
    lo_server_free(m_pSocket);
    lo_address_free(m_pServer);
}

// The client's thread.

void CNsmClient::Listen() {
    const Clock::time_point giveUp = Clock::now() + m_answerLimit;
    bool bToldLate = false;
    while (!m_bStop.load()) {
        lo_server_recv_noblock(m_pSocket, kListenSliceMs);
        if (!m_bHeardOpen && !m_bHeardRefusal && !bToldLate && Clock::now() >= giveUp) {
            bToldLate = true;
            HandOver(&CNsmClient::OnNoSession, "no session server answered at " + m_address.Url() +
                                                   " within " +
                                                   std::to_string(m_answerLimit.count()) + " ms");
        }
    }
}

int CNsmClient::OnMessage(const char* pszPath, const char* pszTypes, lo_arg** apArgs, int,
                          lo_message message, void* pData) {
    static_cast<CNsmClient*>(pData)->Receive(pszPath ? pszPath : "", pszTypes ? pszTypes : "",
                                             apArgs, message);
    return 0; // handled: no other method is tried
}

void CNsmClient::Receive(const std::string& path, const std::string& types, lo_arg** apArgs,
                         lo_message message) {
    lo_address source = lo_message_get_source(message);
    const char* pszHost = source ? lo_address_get_hostname(source) : nullptr;
    const char* pszPort = source ? lo_address_get_port(source) : nullptr;
    if (!pszHost || !pszPort || !m_address.IsServer(pszHost, pszPort))
        return;
    // The announce's answer: /reply with the path, a welcome, the server's name and its
    // capabilities; /error with the path, a code and the reason.
    const bool bAboutAnnounce =
        !types.empty() && types[0] == 's' && std::string_view(String(apArgs[0])) == kAnnounce;
    if (path == kReply && bAboutAnnounce && HasArgs(types, "ssss")) {
        HandOver(&CNsmClient::OnAnnounced, SServer{String(apArgs[2]), String(apArgs[3])});
    } else if (path == kError && bAboutAnnounce && HasArgs(types, "sis")) {
        m_bHeardRefusal = true;
        HandOver(&CNsmClient::OnNoSession,
                 "the session server refused the program: " + std::string(String(apArgs[2])));
    } else if (path == kOpen && HasArgs(types, "sss")) {
        m_bHeardOpen = true;
        HandOver(&CNsmClient::OnOpen,
                 SNsmOpen{String(apArgs[0]), String(apArgs[1]), String(apArgs[2])});
    } else if (path == kSave && types.empty()) {
        HandOver(&CNsmClient::OnSave);
    } else if (path == kShowGui && types.empty()) {
        HandOver(&CNsmClient::OnShow);
    } else if (path == kHideGui && types.empty()) {
        HandOver(&CNsmClient::OnHide);
    }
    // Anything else (session_is_loaded, which asks nothing; a message of a later version of the
    // protocol; the arguments of none) is passed over.
}

void CNsmClient::HandOver(void (CNsmClient::*pfnRequest)()) {
    m_post([pLink = m_pLink, pfnRequest] {
        if (pLink->pClient)
            (pLink->pClient->*pfnRequest)();
    });
}

template <class Argument>
void CNsmClient::HandOver(void (CNsmClient::*pfnRequest)(const Argument&), Argument argument) {
    m_post([pLink = m_pLink, pfnRequest, argument = std::move(argument)] {
        if (pLink->pClient)
            (pLink->pClient->*pfnRequest)(argument);
    });
}

// The user-interface thread.

void CNsmClient::OnAnnounced(const SServer& server) {
    if (m_state != EState::Announcing)
        return;
    m_state = EState::Announced;
    m_serverName = server.name;
    m_serverCapabilities = server.capabilities;
    SendFlags();
}

bool CNsmClient::ServerHas(std::string_view capability) const {
    return m_serverCapabilities.find(capability) != std::string::npos;
}

void CNsmClient::OnNoSession(const std::string& why) {
    if (m_state == EState::Open || m_state == EState::NoSession)
        return;
    m_state = EState::NoSession;
    m_session.NoSession(why);
}

void CNsmClient::OnOpen(const SNsmOpen& open) {
    // The program takes one session for its life: its JACK client has the session's name.
    if (m_state == EState::Open)
        return Answer(kOpen, SNsmReply::Failed(kNsmErrNotNow,
                                               "The program cannot switch sessions: start it "
                                               "again in the other session."));
    if (m_state == EState::NoSession)
        return Answer(kOpen,
                      SNsmReply::Failed(kNsmErrNotNow, "The program went on without a session, the "
                                                       "open came too late: start it again."));
    if (open.path.empty() || open.path[0] != '/' || open.clientId.empty())
        return Answer(kOpen, SNsmReply::Failed(kNsmErrGeneral,
                                               "The open gives no absolute path or no client id."));
    const SNsmReply reply = m_session.Open(open);
    if (reply.IsDone())
        m_state = EState::Open;
    Answer(kOpen, reply);
    SendFlags();
}

void CNsmClient::OnSave() {
    if (m_state != EState::Open)
        return Answer(kSave, SNsmReply::Failed(kNsmErrNotNow, "No session is open."));
    Answer(kSave, m_session.Save());
}

void CNsmClient::OnShow() {
    m_session.ShowGui(true);
}

void CNsmClient::OnHide() {
    m_session.ShowGui(false);
}

void CNsmClient::SetDirty(bool bDirty) {
    m_bDirty = bDirty;
    SendFlags();
}

void CNsmClient::SetGuiShown(bool bShown) {
    m_bGuiShown = bShown;
    SendFlags();
}

void CNsmClient::SendFlags() {
    const bool bAnswered = m_state == EState::Announced || m_state == EState::Open;
    if (m_bTellsGui && bAnswered && m_bToldGuiShown != m_bGuiShown) {
        m_bToldGuiShown = m_bGuiShown;
        Send(m_bGuiShown ? kGuiIsShown : kGuiIsHidden);
    }
    if (m_bTellsDirty && m_state == EState::Open && m_bToldDirty != m_bDirty) {
        m_bToldDirty = m_bDirty;
        Send(m_bDirty ? kIsDirty : kIsClean);
    }
}

void CNsmClient::Answer(const char* pszRequest, const SNsmReply& reply) {
    lo_message message = lo_message_new();
    lo_message_add_string(message, pszRequest);
    if (!reply.IsDone())
        lo_message_add_int32(message, reply.nError);
    lo_message_add_string(message, reply.message.c_str());
    SendMessage(reply.IsDone() ? kReply : kError, message);
}

void CNsmClient::Send(const char* pszPath) {
    SendMessage(pszPath, lo_message_new());
}

void CNsmClient::SendMessage(const char* pszPath, lo_message message) {
    // UDP: a server that has gone takes nothing, and nothing waits for it.
    lo_send_message_from(m_pServer, m_pSocket, pszPath, message);
    lo_message_free(message);
}
