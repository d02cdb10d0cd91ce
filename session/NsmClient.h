// The program as a client of a session manager (NSM: the Non and New Session Manager's protocol,
// OSC messages over UDP to the address in NSM_URL), over liblo. It announces the program, hands
// the server's requests (open, save, show and hide the window) to the INsmSession it is given and
// sends the answers, and tells the server of the unsaved changes and the window's visibility as
// the program tells it. Every message goes out from the socket the announce went from: the server
// tells its clients apart by it. Only the server's own messages are obeyed, and only with the
// arguments the protocol gives them; anything else (a stranger's message, one the protocol does
// not have, one with other arguments) is passed over.
//
// When no answer to the announce, or no open after it, comes within the answer limit, the session
// is told NoSession: a server that went away, or a stale NSM_URL, never holds the program. A
// server that goes away later is not noticed (UDP tells nothing of it): the program goes on, and
// what it sends is lost.
//
// Threads: everything here on the user-interface thread. The client's own thread reads the
// server's messages and hands each request over through the Post it is given; the request then
// runs on the user-interface thread, asks the session and sends the answer. A request handed over
// after the client has gone does nothing.
#pragma once

#include "session/NsmServerAddress.h"
#include "session/NsmSession.h"

#include <lo/lo.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

class CNsmClient {
public:
    using Job = std::function<void()>;
    // Runs the job on the user-interface thread, soon, in the order given; called on the client's
    // thread, it must not wait for the user-interface thread.
    using Post = std::function<void(Job)>;

    // What the announce says of the program: its name (the JACK client's name it would take),
    // its capabilities (":dirty:optional-gui:"), and the executable it was started as (argv[0]).
    struct SProgram {
        std::string name;
        std::string capabilities;
        std::string executable;
    };

    // The protocol's version the client speaks.
    static constexpr int kApiMajor = 1;
    static constexpr int kApiMinor = 1;
    // How long the server has to answer the announce and send its open: nsmd does both at once.
    static constexpr std::chrono::milliseconds kAnswerLimit{3000};

    // Announces the program to the server at url (NSM_URL's value); null, with why, when the URL
    // cannot be used or no socket be had.
    static std::unique_ptr<CNsmClient>
    Announce(const std::string& url, const SProgram& program, INsmSession& session, Post post,
             std::string& why, std::chrono::milliseconds answerLimit = kAnswerLimit);
    ~CNsmClient();
    CNsmClient(const CNsmClient&) = delete;
    CNsmClient& operator=(const CNsmClient&) = delete;

    // An open has been answered done: the program works in the session.
    bool IsOpen() const { return m_state == EState::Open; }
    // What the server said its name is, once it has answered the announce.
    const std::string& ServerName() const { return m_serverName; }
    // Whether the server said it has a capability (":optional-gui:": it shows and hides the
    // window of a client that has one), once it has answered the announce.
    bool ServerHas(std::string_view capability) const;

    // The program's unsaved changes and its window's visibility, as they are now: the server is
    // told of each change (the changes once the session is open, the window once the announce is
    // answered), when the capabilities announced name them.
    void SetDirty(bool bDirty);
    void SetGuiShown(bool bShown);

private:
    enum class EState { Announcing, Announced, Open, NoSession };
    // What the requests handed over reach the client through: null once it has gone.
    struct SLink {
        CNsmClient* pClient;
    };
    // The announce's answer: the server's name and its capabilities.
    struct SServer {
        std::string name;
        std::string capabilities;
    };

    CNsmClient(CNsmServerAddress address, lo_address pServer, lo_server pSocket,
               const SProgram& program, INsmSession& session, Post post,
               std::chrono::milliseconds answerLimit);

    // The client's thread.
    void Listen();
    static int OnMessage(const char* pszPath, const char* pszTypes, lo_arg** apArgs, int nArgs,
                         lo_message message, void* pData);
    void Receive(const std::string& path, const std::string& types, lo_arg** apArgs,
                 lo_message message);
    void HandOver(void (CNsmClient::*pfnRequest)());
    template <class Argument>
    void HandOver(void (CNsmClient::*pfnRequest)(const Argument&), Argument argument);

    // The user-interface thread: the requests, and what goes back.
    void OnAnnounced(const SServer& server);
    void OnNoSession(const std::string& why);
    void OnOpen(const SNsmOpen& open);
    void OnSave();
    void OnShow();
    void OnHide();
    void Answer(const char* pszRequest, const SNsmReply& reply);
    void SendFlags();
    void Send(const char* pszPath);
    void SendMessage(const char* pszPath, lo_message message);

    const CNsmServerAddress m_address;
    lo_address m_pServer;
    lo_server m_pSocket;
    INsmSession& m_session;
    const Post m_post;
    const std::chrono::milliseconds m_answerLimit;
    const bool m_bTellsDirty;
    const bool m_bTellsGui;
    const std::shared_ptr<SLink> m_pLink;

    // The client's thread's.
    bool m_bHeardOpen = false;
    bool m_bHeardRefusal = false;
    std::atomic<bool> m_bStop{false};

    // The user-interface thread's.
    EState m_state = EState::Announcing;
    std::string m_serverName;
    std::string m_serverCapabilities;
    bool m_bDirty = false;
    bool m_bGuiShown = false;
    std::optional<bool> m_bToldDirty;
    std::optional<bool> m_bToldGuiShown;

    std::thread m_thread; // last: it starts once everything else is there
};
