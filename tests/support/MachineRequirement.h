// What a test needs from the machine beyond the build (a JACK server, a General MIDI SoundFont,
// the kernel's count of a process's reads), and what its absence means. On a developer's machine
// that lacks it the test is skipped with the reason, so the rest of the suite still runs there. On
// CI (the environment variable CI set and not empty) with the setup script's package for it
// installed, the thing should be there, and its absence fails the test with the reason: a CI run
// never goes green by skipping.
//
//     VX_REQUIRE_MACHINE(requirement, bPresent, why)   from a test body, a SetUp or a helper
//     VX_REQUIRE_JACK_SERVER(server)                   a CJackServer that must be running
//     VX_REQUIRE_SOUNDFONT(bLoaded)                    a SoundFont of the system's list loaded
//
// Each ends the function it is used in (as gtest's FAIL and GTEST_SKIP do) when the thing is
// missing; a caller of a helper that uses one checks IsSkipped() and HasFatalFailure().
//
// Thread rules: the test's own thread.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fcntl.h>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class CMachineRequirement {
public:
    constexpr CMachineRequirement(const char* pszWhat, const char* pszPackage)
        : m_pszWhat(pszWhat), m_pszPackage(pszPackage) {}

    const char* What() const { return m_pszWhat; }
    // The Debian package of tools/setup-debian.sh that brings it; null for what every Debian
    // system has (a kernel's own), which CI always enforces.
    const char* Package() const { return m_pszPackage; }

    // True where a missing one is a fault to report, not a reason to skip.
    bool IsEnforced() const { return IsOnCi() && (!m_pszPackage || IsInstalled(m_pszPackage)); }
    // Where it comes from, for the reason told with a skip.
    std::string Source() const {
        return m_pszPackage ? std::string("tools/setup-debian.sh installs ") + m_pszPackage
                            : std::string("Debian's kernels have it");
    }

private:
    static bool IsOnCi() {
        const char* pszCi = std::getenv("CI");
        return pszCi && *pszCi;
    }

    // Asks dpkg, not PATH or the file system: the package stays installed when what it brings
    // is broken or out of reach, and that is the case CI must not skip.
    static bool IsInstalled(const char* pszPackage) {
        static constexpr const char* kInstalled = "installed";
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return false;
        const pid_t pid = SpawnDpkgQuery(pszPackage, fds[1]);
        close(fds[1]);
        const std::string status = ReadAll(fds[0]);
        close(fds[0]);
        int nStatus = 0;
        if (pid <= 0 || waitpid(pid, &nStatus, 0) != pid)
            return false;
        return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0 && status == kInstalled;
    }

    // dpkg-query printing the package's state ("installed", "config-files", ...) to fdOut; -1
    // when it cannot be started (no dpkg on this system). By its full path, since PATH may be
    // what hides the tool a test lacks.
    static pid_t SpawnDpkgQuery(const char* pszPackage, int fdOut) {
        static constexpr const char* kDpkgQuery = "/usr/bin/dpkg-query";
        std::string args[] = {"dpkg-query", "--show", "--showformat=${db:Status-Status}",
                              pszPackage};
        char* argv[std::size(args) + 1];
        for (std::size_t i = 0; i < std::size(args); ++i)
            argv[i] = args[i].data();
        argv[std::size(args)] = nullptr;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fdOut, STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int nError = posix_spawn(&pid, kDpkgQuery, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        return nError == 0 ? pid : -1;
    }

    static std::string ReadAll(int fd) {
        std::string text;
        std::array<char, 256> buffer;
        for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;)
            text.append(buffer.data(), static_cast<std::size_t>(n));
        return text;
    }

    const char* m_pszWhat;
    const char* m_pszPackage;
};

inline constexpr CMachineRequirement kJackServer{"JACK server", "jackd2"};
inline constexpr CMachineRequirement kGeneralMidiSoundFont{"General MIDI SoundFont",
                                                           "timgm6mb-soundfont"};
inline constexpr CMachineRequirement kReadCount{"count of a process's reads (/proc/self/io)",
                                                 nullptr};
// The tests' stand-in for a session manager's server is written in Python over liblo.
inline constexpr CMachineRequirement kPythonLiblo{"Python with liblo", "python3-liblo"};

#define VX_REQUIRE_MACHINE(requirement, bPresent, why)                                             \
    do {                                                                                           \
        if (!(bPresent)) {                                                                         \
            if ((requirement).IsEnforced())                                                        \
                FAIL() << "no " << (requirement).What() << " on CI (" << (requirement).Source()    \
                       << "): " << (why);                                                          \
            GTEST_SKIP() << "no " << (requirement).What() << " here: " << (why) << " ("            \
                         << (requirement).Source() << ")";                                         \
        }                                                                                          \
    } while (false)

#define VX_REQUIRE_JACK_SERVER(server)                                                             \
    VX_REQUIRE_MACHINE(kJackServer, (server).IsRunning(), (server).Why())

#define VX_REQUIRE_SOUNDFONT(bLoaded)                                                              \
    VX_REQUIRE_MACHINE(kGeneralMidiSoundFont, bLoaded,                                             \
                       "the synthesizer could load none of the system's SoundFonts")
