// What a session manager (NSM: the Non and New Session Manager's protocol, OSC messages over UDP)
// asks of the program, and the answers it gets. The program implements INsmSession; CNsmClient
// calls it on the user-interface thread with each request of the session's server and sends the
// answer back.
//
// User-interface thread.
#pragma once

#include <string>

// The protocol's error codes, as the server takes them in an /error answer.
constexpr int kNsmErrGeneral = -1;
constexpr int kNsmErrNotNow = -8;
constexpr int kNsmErrBadProject = -9;
constexpr int kNsmErrCreateFailed = -10;

// /nsm/client/open: where the program keeps what it saves in this session (a path it may make a
// folder of), the name the session shows for it, and its id in the session, the name it is to
// give itself on JACK.
struct SNsmOpen {
    std::string path;
    std::string displayName;
    std::string clientId;
};

// The answer to an open or a save: done, with a message for the session's window, or failed
// with one of the error codes and the reason, for the user.
struct SNsmReply {
    int nError = 0;
    std::string message;

    static SNsmReply Done(std::string text) { return {0, std::move(text)}; }
    static SNsmReply Failed(int nCode, std::string why) { return {nCode, std::move(why)}; }
    bool IsDone() const { return nError == 0; }
};

class INsmSession {
public:
    virtual ~INsmSession() = default;

    // Opens (or makes) what the program keeps at open.path: the program is under the session
    // from now on. Asked once; a second open is refused without asking.
    virtual SNsmReply Open(const SNsmOpen& open) = 0;
    // Saves to where Open said, without a question.
    virtual SNsmReply Save() = 0;
    // The session's user shows or hides the window (the optional-gui capability); the program
    // says what it did with CNsmClient::SetGuiShown.
    virtual void ShowGui(bool bShow) = 0;
    // No session after all: the server refused the program, or none answered in time, or sent
    // no open. The program goes on as without one. Said at most once, and not after an open.
    virtual void NoSession(const std::string& why) = 0;
};
