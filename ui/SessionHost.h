// The program in a session manager's session (NSM: the Non and New Session Manager's protocol,
// session/NsmClient.h), when NSM_URL names the session's server. The program announces itself
// before its window is made and waits for the session's open, no longer than the client waits
// for it: the open names the program's JACK client (its client id), so it must come before any
// MIDI device is opened.
//
// In the session, its folder (the open's path) holds what the program keeps: the song
// (song.Vortiplex), the program's own settings (Vortiplex.conf, at first a copy of the user's
// own) and the autosave. The session's save writes the song and the settings with no question;
// the server is told whenever the song has unsaved changes and whether the window is shown. The
// session shows and hides the window, and while its server can, the close box hides the window
// instead of ending the program: the session ends it. The window starts as the session last saw
// it, shown the first time.
//
// User-interface thread only.
#pragma once

#include "file/Song.h"
#include "session/NsmClient.h"
#include "ui/UiJobQueue.h"

#include <QEventLoop>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

class CMainWnd;

class CSessionHost final : public INsmSession {
public:
    static constexpr const char* kSongFile = "song.Vortiplex";
    static constexpr const char* kSettingsFile = "Vortiplex.conf";
    // What the program tells the server it does: it says when it has unsaved changes, and its
    // window can be shown and hidden.
    static constexpr const char* kCapabilities = ":dirty:optional-gui:";
    // How much longer than the client the program waits for the open: the client's own verdict
    // comes first.
    static constexpr std::chrono::milliseconds kWaitMargin{500};

    // Announces the program to the server at url and waits for the session to open. Null when
    // there is no session after all (a URL that cannot be used, a server that refused, none
    // answered, the open refused): the reason is on standard error, and the program goes on as
    // without one.
    static std::unique_ptr<CSessionHost>
    Join(const std::string& url, const std::string& executable,
         std::chrono::milliseconds answerLimit = CNsmClient::kAnswerLimit);
    ~CSessionHost() override;
    CSessionHost(const CSessionHost&) = delete;
    CSessionHost& operator=(const CSessionHost&) = delete;

    // The session's folder, and the song file in it.
    const std::string& Folder() const { return m_strFolder; }
    std::string SongPath() const;
    // Whether the window is to be shown at start: as it was when the session last saw it.
    bool ShowsWindowAtStart() const;
    // The window, before it reads the settings: the session's song goes into it once it has.
    void Attach(CMainWnd& wnd);
    // The window has read the settings and taken the song: the session's requests reach it from
    // now on, and the server is told of it and of unsaved changes.
    void WindowReady();
    // What the window says: its unsaved changes, as they are now.
    void SetModified(bool bModified);
    // The close box hides the window: the server can show it again.
    bool HidesOnClose() const;

    // The server's requests.
    SNsmReply Open(const SNsmOpen& open) override;
    SNsmReply Save() override;
    void ShowGui(bool bShow) override;
    void NoSession(const std::string& why) override;

private:
    CSessionHost() = default;
    // Runs Qt's events until the session is open or there is none, at most limit.
    void WaitForOpen(std::chrono::milliseconds limit);
    void StopWaiting();
    SNsmReply Refuse(int nCode, std::string why);

    // Before the client, whose thread posts to it until the client has gone.
    CUiJobQueue m_jobs;
    std::unique_ptr<CNsmClient> m_pClient;
    QEventLoop* m_pWaiting = nullptr;
    bool m_bDecided = false;
    bool m_bOpen = false;
    std::string m_strWhyNot;
    std::string m_strFolder;
    // The session's song as the open read it, until the window takes it.
    std::optional<CSong> m_song;
    CMainWnd* m_pWnd = nullptr;
    bool m_bWindowReady = false;
};
