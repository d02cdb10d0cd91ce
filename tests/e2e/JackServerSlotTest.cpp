// The fixed JACK server names and their locks, in a private lock folder so that the test runs of
// other build trees on the machine, which take the same names in /tmp, are never in the way.
#include "e2e/JackServerSlot.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <ostream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr auto kNoWait = std::chrono::milliseconds(0);

std::string SlotName(int nSlot) {
    return CJackServerSlot::kNamePrefix + std::to_string(nSlot);
}

TEST(JackServerSlot, NamesAreTakenInOrderAndAFreedNameIsTheNextOneTaken) {
    CTempDir dir;
    std::vector<std::unique_ptr<CJackServerSlot>> held;
    for (int i = 0; i < CJackServerSlot::kSlotCount; ++i) {
        held.push_back(std::make_unique<CJackServerSlot>(dir.Path(""), kNoWait));
        ASSERT_TRUE(held.back()->IsHeld()) << held.back()->Why();
        EXPECT_EQ(held.back()->Name(), SlotName(i));
    }

    CJackServerSlot none(dir.Path(""), kNoWait);
    EXPECT_FALSE(none.IsHeld());
    EXPECT_NE(none.Why().find("in use"), std::string::npos) << none.Why();

    held[1].reset();
    CJackServerSlot again(dir.Path(""), kNoWait);
    ASSERT_TRUE(again.IsHeld());
    EXPECT_EQ(again.Name(), SlotName(1));
}

TEST(JackServerSlot, AWaitingHolderGetsTheNameWhenItIsReleased) {
    CTempDir dir;
    std::vector<std::unique_ptr<CJackServerSlot>> held;
    for (int i = 0; i < CJackServerSlot::kSlotCount; ++i)
        held.push_back(std::make_unique<CJackServerSlot>(dir.Path(""), kNoWait));
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        held[2].reset();
    });
    CJackServerSlot waiting(dir.Path(""), std::chrono::seconds(30));
    release.join();
    ASSERT_TRUE(waiting.IsHeld()) << waiting.Why();
    EXPECT_EQ(waiting.Name(), SlotName(2));
}

TEST(JackServerSlot, AHolderThatIsKilledLeavesItsNameToTheNext) {
    CTempDir dir;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CJackServerSlot slot(dir.Path(""), kNoWait);
        const char cHeld = slot.IsHeld() ? '1' : '0';
        if (write(fds[1], &cHeld, 1) == 1)
            pause();
        _exit(1);
    }
    close(fds[1]);
    char cHeld = 0;
    ASSERT_EQ(read(fds[0], &cHeld, 1), 1);
    close(fds[0]);
    ASSERT_EQ(cHeld, '1');
    {
        CJackServerSlot other(dir.Path(""), kNoWait);
        EXPECT_EQ(other.Name(), SlotName(1)) << "the living holder's name was given out";
    }
    kill(child, SIGKILL);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);

    CJackServerSlot next(dir.Path(""), kNoWait);
    ASSERT_TRUE(next.IsHeld());
    EXPECT_EQ(next.Name(), SlotName(0));
}

// A process standing in for a server a killed run left behind: it waits on a pipe and shows the
// command line given, so that the slot sees what it would see of a jackd.
class CStandIn {
public:
    static constexpr auto kShowTimeout = std::chrono::seconds(5);

    explicit CStandIn(std::vector<std::string> args) {
        if (pipe(m_fds) != 0)
            return;
        // The shell's command reads its standard input, a pipe nobody writes; the second command
        // keeps the shell from replacing itself with the first.
        std::vector<std::string> argv = {args[0], "-c", "read line; :", "standin"};
        argv.insert(argv.end(), args.begin() + 1, args.end());
        std::vector<char*> pArgv;
        for (std::string& arg : argv)
            pArgv.push_back(arg.data());
        pArgv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, m_fds[0], STDIN_FILENO);
        if (posix_spawn(&m_pid, "/bin/sh", &actions, nullptr, pArgv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(m_fds[0]);
        // Reaped as soon as it goes (until then the system counts it as alive), and marked gone
        // before its pid is free for another process to be given.
        if (m_pid > 0)
            m_reaper = std::thread([this] {
                siginfo_t info{};
                waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT);
                std::lock_guard lock(m_mutex);
                m_bGone = true;
                waitpid(m_pid, nullptr, 0);
            });
        // The spawn returns while the new program is still being set up, before its command line
        // can be read.
        const auto deadline = std::chrono::steady_clock::now() + kShowTimeout;
        while (m_pid > 0 && CommandLine().empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~CStandIn() {
        {
            std::lock_guard lock(m_mutex);
            if (m_pid > 0 && !m_bGone)
                kill(m_pid, SIGKILL);
        }
        if (m_reaper.joinable())
            m_reaper.join();
        close(m_fds[1]);
    }
    pid_t Pid() const { return m_pid; }
    std::string CommandLine() const {
        std::ifstream in("/proc/" + std::to_string(m_pid) + "/cmdline", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool IsAlive() {
        std::lock_guard lock(m_mutex);
        return m_pid > 0 && !m_bGone;
    }

private:
    int m_fds[2] = {-1, -1};
    pid_t m_pid = -1;
    std::mutex m_mutex;
    bool m_bGone = false;
    std::thread m_reaper;
};

struct LeftoverCase {
    const char* name;
    std::vector<std::string> args; // the stand-in's command line; its first is its program name
    bool bStopped;
};

void PrintTo(const LeftoverCase& c, std::ostream* pOut) {
    *pOut << c.name;
}

class JackServerSlotLeftover : public ::testing::TestWithParam<LeftoverCase> {};

TEST_P(JackServerSlotLeftover, TheNextHolderStopsOnlyAJackdOfItsName) {
    const LeftoverCase& c = GetParam();
    CTempDir dir;
    CStandIn standIn(c.args);
    ASSERT_TRUE(standIn.IsAlive());
    ASSERT_FALSE(standIn.CommandLine().empty());
    // The record a killed holder leaves: the pid of the server it started.
    std::ofstream(dir.Path(SlotName(0) + ".lock")) << standIn.Pid() << "\n";

    CJackServerSlot slot(dir.Path(""), kNoWait);
    ASSERT_TRUE(slot.IsHeld());
    ASSERT_EQ(slot.Name(), SlotName(0));
    EXPECT_EQ(!standIn.IsAlive(), c.bStopped);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JackServerSlotLeftover,
    ::testing::Values(
        LeftoverCase{"JackdOfTheName", {"jackd", "-n", "vxtest0", "-d", "dummy"}, true},
        LeftoverCase{"JackdByPathLongOption", {"/usr/bin/jackd", "--name", "vxtest0"}, true},
        LeftoverCase{"JackdOfAnotherName", {"jackd", "-n", "vxtest1"}, false},
        LeftoverCase{"AnotherProgramGivenThePid", {"sh", "-n", "vxtest0"}, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
