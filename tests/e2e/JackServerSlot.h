// One of a few fixed JACK server names, held under a lock while this object lives. jackd keeps
// the names of running servers in a registry of eight entries, and the entry of a server that was
// killed is freed only when a server of the same name starts again; names made afresh for every
// run fill the registry after eight killed runs, and then every new server is refused. So the
// tests use only the names "vxtest0" to "vxtest3", and a run killed halfway leaves its name to
// the next.
//
// A name is held by an flock on its lock file (<dir>/vxtest<N>.lock), which the kernel releases
// when the holder dies, however it dies. The file also holds the pid of the jackd started under
// the name: a server whose test was killed outlives it, and the next holder stops it.
//
// Thread rules: an object is used by one thread; holders in one process or in many exclude each
// other.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>

class CJackServerSlot {
public:
    static constexpr int kSlotCount = 4;
    static constexpr const char* kNamePrefix = "vxtest";
    static constexpr const char* kLockDir = "/tmp";
    // Long enough for the end-to-end runs of a few other build trees on the machine to finish.
    static constexpr std::chrono::milliseconds kDefaultWait = std::chrono::seconds(60);

    // Takes the first free name, waiting up to `wait` for one; the lock files are made in `dir`.
    explicit CJackServerSlot(const std::string& dir = kLockDir,
                             std::chrono::milliseconds wait = kDefaultWait);
    ~CJackServerSlot();
    CJackServerSlot(const CJackServerSlot&) = delete;
    CJackServerSlot& operator=(const CJackServerSlot&) = delete;

    // False when no name came free in time; Why() says why.
    bool IsHeld() const { return m_fd >= 0; }
    const std::string& Name() const { return m_name; }
    const std::string& Why() const { return m_why; }
    // Where jackd's own messages for this name go, for the reason of a failed start.
    const std::string& LogPath() const { return m_logPath; }

    // Notes the server now running under the name; 0 when none runs. False when the note could
    // not be written: then a server left behind by a killed run is not stopped by the next
    // holder, whose start fails and says why.
    bool RecordServer(pid_t pid);

private:
    bool TryTake(const std::string& dir, int nSlot);
    void StopLeftoverServer();

    int m_fd = -1;
    std::string m_name;
    std::string m_logPath;
    std::string m_why;
};
