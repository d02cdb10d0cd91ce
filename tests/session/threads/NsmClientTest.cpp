// The session client against the tests' stand-in server, over UDP on this machine: the announce,
// open, save, the unsaved changes and the window's visibility told, show and hide; a server that
// refuses, says nothing or goes away; messages the protocol does not have, or not with those
// arguments, and a stranger's, passed over. The client's thread hands each request to this test's
// thread, which stands for the user-interface thread.
#include "session/NsmClient.h"

#include "session/threads/NsmStandIn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr const char* kCapabilities = ":dirty:optional-gui:";
constexpr const char* kSessionPath = "/home/musician/sessions/gig/Vortiplex.nABCD";
constexpr const char* kOpenCommand =
    "open\t/home/musician/sessions/gig/Vortiplex.nABCD\tVortiplex\tVortiplex.nABCD";
// Long enough for the answer to reach a client on a loaded machine, short enough for a test.
constexpr auto kShortAnswerLimit = 400ms;
// How long to wait for something that must not come.
constexpr auto kQuiet = 150ms;

// The user-interface thread's queue, drained by the test.
class CJobQueue {
public:
    CNsmClient::Post Poster() {
        return [this](CNsmClient::Job job) {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
            m_ready.notify_one();
        };
    }
    // Runs the jobs handed over until the condition holds or time is up; the condition is looked
    // at after each job, and at least every slice.
    template <class Condition> bool RunUntil(Condition bDone, std::chrono::milliseconds timeout) {
        constexpr auto kSlice = 2ms;
        const auto giveUp = std::chrono::steady_clock::now() + timeout;
        while (!bDone()) {
            if (std::chrono::steady_clock::now() >= giveUp)
                return false;
            std::unique_lock lock(m_mutex);
            if (!m_ready.wait_for(lock, kSlice, [this] { return !m_jobs.empty(); }))
                continue;
            CNsmClient::Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
        }
        return true;
    }
    void RunFor(std::chrono::milliseconds time) {
        RunUntil([] { return false; }, time);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<CNsmClient::Job> m_jobs;
};

// What the program would do, recorded; the answers set by the test.
class CSession : public INsmSession {
public:
    SNsmReply Open(const SNsmOpen& open) override {
        opens.push_back(open);
        return openReply;
    }
    SNsmReply Save() override {
        ++nSaves;
        return saveReply;
    }
    void ShowGui(bool bShow) override { shows.push_back(bShow); }
    void NoSession(const std::string& why) override { noSession.push_back(why); }

    SNsmReply openReply = SNsmReply::Done("Opened.");
    SNsmReply saveReply = SNsmReply::Done("Saved.");
    std::vector<SNsmOpen> opens;
    int nSaves = 0;
    std::vector<bool> shows;
    std::vector<std::string> noSession;
};

class NsmClient : public ::testing::Test {
protected:
    void SetUp() override { VX_REQUIRE_NSM_STAND_IN(m_server); }

    // The client announced to the stand-in; the announce as the server heard it.
    std::string Announce(std::chrono::milliseconds answerLimit = CNsmClient::kAnswerLimit) {
        std::string why;
        m_pClient =
            CNsmClient::Announce(m_server.Url(), {"Vortiplex", kCapabilities, "/usr/bin/vortiplex"},
                                 m_session, m_jobs.Poster(), why, answerLimit);
        EXPECT_NE(m_pClient, nullptr) << why;
        return Heard();
    }
    // Announced, answered, and the window's state told.
    void Announced() {
        Announce();
        ASSERT_TRUE(m_jobs.RunUntil([this] { return !m_pClient->ServerName().empty(); },
                                    CNsmStandIn::kPatience));
        ASSERT_EQ(Heard(), "/nsm/client/gui_is_hidden");
    }
    void Opened() {
        Announced();
        m_server.Command(kOpenCommand);
        ASSERT_TRUE(
            m_jobs.RunUntil([this] { return m_pClient->IsOpen(); }, CNsmStandIn::kPatience));
        ASSERT_EQ(Heard(), "/reply\t/nsm/client/open\tOpened.");
        ASSERT_EQ(Heard(), "/nsm/client/is_clean");
    }
    // The next message the server heard, running the requests meanwhile; empty for none.
    std::string Heard(std::chrono::milliseconds timeout = CNsmStandIn::kPatience) {
        std::optional<std::string> line;
        m_jobs.RunUntil(
            [&] {
                line = m_server.NextLine(1ms);
                return line.has_value();
            },
            timeout);
        return line.value_or("");
    }

    CNsmStandIn m_server;
    CJobQueue m_jobs;
    CSession m_session;
    std::unique_ptr<CNsmClient> m_pClient;
};

TEST_F(NsmClient, AnnouncesTheProgramFromItsOwnSocketAndTellsTheWindowOnceAnswered) {
    EXPECT_EQ(Announce(), "/nsm/server/announce\tVortiplex\t:dirty:optional-gui:\t"
                          "/usr/bin/vortiplex\t1\t1\t" +
                              std::to_string(getpid()));
    EXPECT_TRUE(m_jobs.RunUntil([this] { return !m_pClient->ServerName().empty(); },
                                CNsmStandIn::kPatience));
    EXPECT_EQ(m_pClient->ServerName(), "Stand-in session server");
    EXPECT_TRUE(m_pClient->ServerHas(":optional-gui:"));
    EXPECT_FALSE(m_pClient->ServerHas(":switch:"));
    EXPECT_FALSE(m_pClient->IsOpen());
    EXPECT_EQ(Heard(), "/nsm/client/gui_is_hidden");
    // No unsaved changes are told before a session is open.
    m_pClient->SetDirty(true);
    EXPECT_EQ(Heard(kQuiet), "");
    EXPECT_TRUE(m_session.noSession.empty());
}

TEST_F(NsmClient, OpenIsHandedToTheSessionAndAnsweredThenTheChangesAreTold) {
    Announced();
    m_pClient->SetDirty(true); // before the open: told once it is done
    m_server.Command(kOpenCommand);
    EXPECT_EQ(Heard(), "/reply\t/nsm/client/open\tOpened.");
    ASSERT_EQ(m_session.opens.size(), 1u);
    EXPECT_EQ(m_session.opens[0].path, kSessionPath);
    EXPECT_EQ(m_session.opens[0].displayName, "Vortiplex");
    EXPECT_EQ(m_session.opens[0].clientId, "Vortiplex.nABCD");
    EXPECT_TRUE(m_pClient->IsOpen());
    EXPECT_EQ(Heard(), "/nsm/client/is_dirty");

    // Each change once, none for the same state again.
    m_pClient->SetDirty(true);
    m_pClient->SetDirty(false);
    EXPECT_EQ(Heard(), "/nsm/client/is_clean");
    EXPECT_EQ(Heard(kQuiet), "");

    // The program takes one session for its life.
    m_server.Command(kOpenCommand);
    EXPECT_EQ(Heard(), "/error\t/nsm/client/open\t-8\tThe program cannot switch sessions: start "
                       "it again in the other session.");
    EXPECT_EQ(m_session.opens.size(), 1u);
}

struct RefusedOpenCase {
    const char* pszName;
    const char* pszCommand;
    SNsmReply reply;      // the session's, when it is asked
    const char* pszHeard; // the server's answer
    std::size_t nAsked;
};

class NsmClientRefusedOpen : public NsmClient,
                             public ::testing::WithParamInterface<RefusedOpenCase> {};

TEST_P(NsmClientRefusedOpen, IsAnsweredWithTheErrorAndLeavesNoSessionOpen) {
    Announced();
    m_session.openReply = GetParam().reply;
    m_server.Command(GetParam().pszCommand);
    EXPECT_EQ(Heard(), GetParam().pszHeard);
    EXPECT_EQ(m_session.opens.size(), GetParam().nAsked);
    EXPECT_FALSE(m_pClient->IsOpen());
    m_pClient->SetDirty(true);
    EXPECT_EQ(Heard(kQuiet), "");
}

INSTANTIATE_TEST_SUITE_P(
    Opens, NsmClientRefusedOpen,
    ::testing::Values(
        RefusedOpenCase{"TheSessionFails", kOpenCommand,
                        SNsmReply::Failed(kNsmErrBadProject, "The song is damaged."),
                        "/error\t/nsm/client/open\t-9\tThe song is damaged.", 1},
        RefusedOpenCase{"ARelativePath", "open\tgig/Vortiplex.nABCD\tVortiplex\tVortiplex.nABCD",
                        SNsmReply::Done("Opened."),
                        "/error\t/nsm/client/open\t-1\tThe open gives no absolute path or no "
                        "client id.",
                        0},
        RefusedOpenCase{"NoClientId", "open\t/tmp/gig/Vortiplex.nABCD\tVortiplex\t",
                        SNsmReply::Done("Opened."),
                        "/error\t/nsm/client/open\t-1\tThe open gives no absolute path or no "
                        "client id.",
                        0}),
    [](const auto& test) { return std::string(test.param.pszName); });

TEST_F(NsmClient, SaveIsHandedToTheSessionOnceOpenAndAnswered) {
    Announced();
    m_server.Command("save");
    EXPECT_EQ(Heard(), "/error\t/nsm/client/save\t-8\tNo session is open.");
    EXPECT_EQ(m_session.nSaves, 0);

    m_server.Command(kOpenCommand);
    EXPECT_EQ(Heard(), "/reply\t/nsm/client/open\tOpened.");
    EXPECT_EQ(Heard(), "/nsm/client/is_clean");
    m_server.Command("save");
    EXPECT_EQ(Heard(), "/reply\t/nsm/client/save\tSaved.");
    m_session.saveReply = SNsmReply::Failed(kNsmErrGeneral, "The disk is full.");
    m_server.Command("save");
    EXPECT_EQ(Heard(), "/error\t/nsm/client/save\t-1\tThe disk is full.");
    EXPECT_EQ(m_session.nSaves, 2);
}

TEST_F(NsmClient, ShowAndHideAreHandedToTheSessionAndTheWindowsStateIsTold) {
    Opened();
    m_server.Command("show");
    EXPECT_TRUE(
        m_jobs.RunUntil([this] { return m_session.shows.size() == 1; }, CNsmStandIn::kPatience));
    m_pClient->SetGuiShown(true);
    EXPECT_EQ(Heard(), "/nsm/client/gui_is_shown");
    m_server.Command("hide");
    EXPECT_TRUE(
        m_jobs.RunUntil([this] { return m_session.shows.size() == 2; }, CNsmStandIn::kPatience));
    m_pClient->SetGuiShown(false);
    EXPECT_EQ(Heard(), "/nsm/client/gui_is_hidden");
    EXPECT_EQ(m_session.shows, (std::vector<bool>{true, false}));
}

TEST_F(NsmClient, ARefusedAnnounceIsNoSession) {
    ASSERT_TRUE(m_server.AnswerAnnounceWith("refuse\t-2\tIncompatible API version"));
    Announce();
    EXPECT_TRUE(
        m_jobs.RunUntil([this] { return !m_session.noSession.empty(); }, CNsmStandIn::kPatience));
    EXPECT_EQ(m_session.noSession,
              std::vector<std::string>{
                  "the session server refused the program: Incompatible API version"});
    m_pClient->SetGuiShown(true);
    EXPECT_EQ(Heard(kQuiet), "");
}

// Silent from the start, or gone before it answered: the program is not held, and an open that
// comes after all is too late.
TEST_F(NsmClient, AServerThatNeverAnswersIsNoSessionOnceTheLimitHasPassed) {
    ASSERT_TRUE(m_server.AnswerAnnounceWith("silent"));
    Announce(kShortAnswerLimit);
    EXPECT_TRUE(
        m_jobs.RunUntil([this] { return !m_session.noSession.empty(); }, CNsmStandIn::kPatience));
    ASSERT_EQ(m_session.noSession.size(), 1u);
    EXPECT_EQ(m_session.noSession[0].rfind("no session server answered at osc.udp://", 0), 0u)
        << m_session.noSession[0];

    m_server.Command(kOpenCommand);
    EXPECT_EQ(Heard(), "/error\t/nsm/client/open\t-8\tThe program went on without a session, the "
                       "open came too late: start it again.");
    EXPECT_TRUE(m_session.opens.empty());
    m_jobs.RunFor(kQuiet);
    EXPECT_EQ(m_session.noSession.size(), 1u);
}

TEST_F(NsmClient, AServerThatGoesAwayAfterTheOpenLeavesTheSessionOpenAndNothingWaiting) {
    Opened();
    m_server.Quit();
    // What goes out now reaches no one, and nothing waits for it.
    m_pClient->SetDirty(true);
    m_pClient->SetGuiShown(true);
    m_jobs.RunFor(kShortAnswerLimit + kQuiet);
    EXPECT_TRUE(m_pClient->IsOpen());
    EXPECT_TRUE(m_session.noSession.empty());
    m_pClient.reset();
}

// Each passed over without a word; the server's own open, after them, is taken.
TEST_F(NsmClient, UnknownMessagesOthersArgumentsAndAStrangersArePassedOver) {
    Announced();
    for (const char* pszCommand : {
             "send\t/nsm/client/frobnicate\ts\tnow",
             "loaded",
             "send\t/nsm/client/open\tsi\t/tmp/gig\t3",
             "send\t/nsm/client/open\tssss\t/tmp/gig\tVortiplex\tVortiplex.nA\textra",
             "send\t/nsm/client/save\ts\tnow",
             "send\t/nsm/client/show_optional_gui\ti\t1",
             "send\t/reply\ts\t/nsm/server/announce",
             "stranger\topen\t/tmp/elsewhere\tVortiplex\tVortiplex.nEVIL",
             "stranger\tsave",
         })
        m_server.Command(pszCommand);
    m_server.Command(kOpenCommand);
    EXPECT_EQ(Heard(), "/reply\t/nsm/client/open\tOpened.");
    EXPECT_EQ(Heard(), "/nsm/client/is_clean");
    m_jobs.RunFor(kQuiet);
    ASSERT_EQ(m_session.opens.size(), 1u);
    EXPECT_EQ(m_session.opens[0].path, kSessionPath);
    EXPECT_EQ(m_session.nSaves, 0);
    EXPECT_TRUE(m_session.shows.empty());
    EXPECT_TRUE(m_session.noSession.empty());
    EXPECT_EQ(Heard(kQuiet), "");
}

TEST(NsmClientAddress, AnUnusableUrlGivesNoClientAndSaysWhy) {
    CJobQueue jobs;
    CSession session;
    std::string why;
    EXPECT_EQ(CNsmClient::Announce("osc.tcp://localhost:1234/", {"Vortiplex", "", "vortiplex"},
                                   session, jobs.Poster(), why),
              nullptr);
    EXPECT_EQ(why, "NSM_URL is not an OSC address over UDP (osc.udp://HOST:PORT/)");
}

} // namespace
