// The program in a session manager's session, against the tests' stand-in server over UDP: the
// open makes the session's folder and keeps the settings (first a copy of the user's own) and the
// song there; the window names the session's song, the server hears of unsaved changes, the save
// writes the song with no question, the session shows and hides the window and the close box
// hides it; a second start in the session finds the song and the window as they were left. Opens
// the program cannot take are refused before anything of it changes, and a server that never
// answers leaves the program without a session. The session client's thread hands the requests
// to this test's thread, the user-interface thread.
#include "file/SongFile.h"
#include "session/threads/NsmStandIn.h"
#include "support/MessageBoxScript.h"
#include "support/ProfileSandbox.h"
#include "support/TempDir.h"
#include "support/VirtualMidi.h"
#include "ui/MainWnd.h"
#include "ui/SequencerApp.h"
#include "ui/Settings.h"

#include <QEventLoop>
#include <QSettings>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr const char* kClientId = "Vortiplex.nABCD";
constexpr int kUserTempo = 99;

class SessionHost : public ::testing::Test {
protected:
    void SetUp() override {
        VX_REQUIRE_NSM_STAND_IN(m_server);
        m_profile.SwitchOffWelcome();
        CSettings().Write(IntSetting{"Settings", "Tempo", 0}, kUserTempo);
    }
    std::string Folder() const { return m_dir.Path("gig/Vortiplex.nABCD"); }
    std::string InFolder(const char* pszName) const {
        return (std::filesystem::path(Folder()) / pszName).string();
    }
    std::string OpenCommand(const std::string& folder, const std::string& clientId = kClientId) {
        return "open\t" + folder + "\tVortiplex\t" + clientId;
    }

    // The program's start in the session: the server opens it as soon as it is announced.
    std::unique_ptr<CSequencerApp> Start(const std::string& openCommand) {
        QTimer::singleShot(0, [this, openCommand] {
            if (Heard().starts_with("/nsm/server/announce\tVortiplex\t:dirty:optional-gui:\t"))
                m_server.Command(openCommand);
        });
        auto pApp = std::make_unique<CSequencerApp>();
        pApp->JoinSession(m_server.Url().c_str(), "/usr/bin/vortiplex");
        return pApp;
    }
    // The next message the server heard, Qt's events running meanwhile; empty for none.
    std::string Heard(std::chrono::milliseconds timeout = CNsmStandIn::kPatience) {
        const auto giveUp = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < giveUp) {
            if (std::optional<std::string> line = m_server.NextLine(1ms))
                return *line;
            QEventLoop loop;
            QTimer::singleShot(2, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return "";
    }
    // The title once the event loop has had nothing left to do, as a user sees it.
    static std::string ShownTitle(const CMainWnd& wnd) {
        constexpr int kRoundMs = 20;
        QEventLoop loop;
        QTimer::singleShot(kRoundMs, &loop, &QEventLoop::quit);
        loop.exec();
        return wnd.windowTitle().toStdString();
    }
    // What the server heard next that is not about the window's visibility.
    std::string HeardBesidesTheWindow() {
        std::string line = Heard();
        while (line.starts_with("/nsm/client/gui_is_"))
            line = Heard();
        return line;
    }
    // Every file and folder under the test's directory.
    std::vector<std::string> Everything() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir.Path("")))
            names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static int Tempo(const std::string& settingsFile) {
        return QSettings(QString::fromStdString(settingsFile), QSettings::IniFormat)
            .value("Settings/Tempo")
            .toInt();
    }

    CNsmStandIn m_server;
    CTempDir m_dir;
    CProfileSandbox m_profile;
    CVirtualMidi m_midi{1};
    CMessageBoxScript m_boxes;
};

TEST_F(SessionHost, ANewSessionStartsFromTheUsersSettingsKeptInItsFolder) {
    const std::unique_ptr<CSequencerApp> pApp = Start(OpenCommand(Folder()));
    ASSERT_NE(pApp->Session(), nullptr);
    EXPECT_EQ(HeardBesidesTheWindow(), "/reply\t/nsm/client/open\tOpened " + Folder() + ".");
    EXPECT_EQ(CSettings().FileName(), InFolder("Vortiplex.conf"));
    EXPECT_EQ(Tempo(InFolder("Vortiplex.conf")), kUserTempo);
    EXPECT_TRUE(pApp->Session()->ShowsWindowAtStart());
}

// The session was left with the window hidden, and the window paints nothing when shown: Qt
// paints a window on threads of its own whose hand-overs ThreadSanitizer cannot see. (The window
// on a screen: tests/e2e/SessionUnderX.sh.)
TEST_F(SessionHost, KeepsSongAndSettingsInTheSessionsFolderAndSavesWithoutAQuestion) {
    constexpr int kSessionTempo = 111;
    std::filesystem::create_directories(Folder());
    {
        QSettings left(QString::fromStdString(InFolder("Vortiplex.conf")), QSettings::IniFormat);
        left.setValue("Session/WindowShown", 0);
        left.setValue("Settings/Tempo", kSessionTempo);
    }
    {
        std::unique_ptr<CSequencerApp> pApp = Start(OpenCommand(Folder()));
        ASSERT_NE(pApp->Session(), nullptr);
        EXPECT_EQ(HeardBesidesTheWindow(), "/reply\t/nsm/client/open\tOpened " + Folder() + ".");
        EXPECT_EQ(HeardBesidesTheWindow(), "/nsm/client/is_clean");
        ASSERT_TRUE(pApp->InitInstance());
        CMainWnd& wnd = *pApp->MainWnd();
        wnd.setUpdatesEnabled(false);
        EXPECT_FALSE(wnd.isVisible());
        EXPECT_EQ(wnd.Sequencer().Tempo(), kSessionTempo);
        EXPECT_EQ(ShownTitle(wnd), "song.Vortiplex - Vortiplex 1.0");

        wnd.Sequencer().SetTempo(130);
        wnd.OnLengthenLoop();
        EXPECT_EQ(Heard(), "/nsm/client/is_dirty");
        EXPECT_EQ(ShownTitle(wnd), "song.Vortiplex* - Vortiplex 1.0");

        m_server.Command("save");
        EXPECT_EQ(Heard(), "/reply\t/nsm/client/save\tSaved.");
        EXPECT_EQ(Heard(), "/nsm/client/is_clean");
        EXPECT_TRUE(m_boxes.AskedBoxes().empty());
        const CSong saved = CSongFile::Open(InFolder("song.Vortiplex").c_str());
        EXPECT_EQ(saved.m_nTempo, 130);
        EXPECT_EQ(saved.m_apLoops.at(0)->Bars(), 2);
        EXPECT_EQ(Tempo(InFolder("Vortiplex.conf")), 130);

        m_server.Command("show");
        EXPECT_EQ(Heard(), "/nsm/client/gui_is_shown");
        EXPECT_TRUE(wnd.isVisible());
        m_server.Command("hide");
        EXPECT_EQ(Heard(), "/nsm/client/gui_is_hidden");
        EXPECT_FALSE(wnd.isVisible());
        m_server.Command("show");
        EXPECT_EQ(Heard(), "/nsm/client/gui_is_shown");
        // The close box hides the window; the session ends the program.
        EXPECT_FALSE(wnd.close());
        EXPECT_EQ(Heard(), "/nsm/client/gui_is_hidden");
        EXPECT_FALSE(wnd.isVisible());
        EXPECT_FALSE(wnd.HasEnded());
    }
    // The user's own settings are as they were.
    EXPECT_EQ(CSettings().FileName(), m_profile.FileName());
    EXPECT_EQ(Tempo(m_profile.FileName()), kUserTempo);

    // Started again in the session: the song as saved, the window hidden as it was left.
    std::unique_ptr<CSequencerApp> pApp = Start(OpenCommand(Folder()));
    ASSERT_NE(pApp->Session(), nullptr);
    ASSERT_TRUE(pApp->InitInstance());
    CMainWnd& wnd = *pApp->MainWnd();
    EXPECT_FALSE(wnd.isVisible());
    EXPECT_EQ(wnd.Sequencer().Tempo(), 130);
    EXPECT_EQ(wnd.Sequencer().CurrentLoop().Bars(), 2);
    EXPECT_FALSE(wnd.IsModified());
    EXPECT_EQ(ShownTitle(wnd), "song.Vortiplex - Vortiplex 1.0");
}

struct RefusedCase {
    const char* pszName;
    // Prepares the folder, and gives the folder and the client id the open names.
    std::function<std::pair<std::string, std::string>(const CTempDir&)> open;
    const char* pszError;
};

class SessionHostRefused : public SessionHost, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(SessionHostRefused, LeavesTheProgramWithoutASessionAndTheFolderAsItWas) {
    const auto [folder, clientId] = GetParam().open(m_dir);
    const std::vector<std::string> before = Everything();
    std::unique_ptr<CSequencerApp> pApp = Start(OpenCommand(folder, clientId));
    EXPECT_EQ(pApp->Session(), nullptr);
    EXPECT_TRUE(HeardBesidesTheWindow().starts_with(std::string("/error\t/nsm/client/open\t") +
                                                    GetParam().pszError))
        << GetParam().pszName;
    EXPECT_EQ(Everything(), before);
    EXPECT_EQ(CSettings().FileName(), m_profile.FileName());
}

const RefusedCase kRefusedCases[] = {
    {"AClientIdJackCannotTake",
     [](const CTempDir& dir) { return std::pair(dir.Path("gig/a"), std::string("Vortiplex:1")); },
     "-1\tThe client id cannot name the JACK client"},
    {"ASongThatCannotBeRead",
     [](const CTempDir& dir) {
         std::filesystem::create_directories(dir.Path("gig/a"));
         std::ofstream(dir.Path("gig/a/song.Vortiplex")) << "not a song";
         return std::pair(dir.Path("gig/a"), std::string(kClientId));
     },
     "-9\t"},
    {"AFolderThatCannotBeMade",
     [](const CTempDir& dir) {
         std::ofstream(dir.Path("file")) << "in the way";
         return std::pair(dir.Path("file/a"), std::string(kClientId));
     },
     "-10\tThe session's folder"},
};

INSTANTIATE_TEST_SUITE_P(Opens, SessionHostRefused, ::testing::ValuesIn(kRefusedCases),
                         [](const ::testing::TestParamInfo<RefusedCase>& param) {
                             return std::string(param.param.pszName);
                         });

TEST_F(SessionHost, AServerThatNeverAnswersLeavesTheProgramWithoutASession) {
    ASSERT_TRUE(m_server.AnswerAnnounceWith("silent"));
    const std::unique_ptr<CSessionHost> pHost =
        CSessionHost::Join(m_server.Url(), "/usr/bin/vortiplex", 300ms);
    EXPECT_EQ(pHost, nullptr);
    EXPECT_EQ(CSettings().FileName(), m_profile.FileName());
}

} // namespace
