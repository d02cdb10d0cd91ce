// An advisory lock on a file of its own (flock), held while the object lives and let go by the
// system when the process ends in any way, a crash or SIGKILL included: whoever finds it free
// knows that no running process holds it. The file is made (owner only) when missing, and stays.
//
// Threads: one object is used by one thread at a time.
#pragma once

#include <string>

class CFileLock {
public:
    CFileLock() = default;
    ~CFileLock();
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;
    CFileLock(CFileLock&& other) noexcept;
    CFileLock& operator=(CFileLock&& other) noexcept;

    // Takes the lock on strPath without waiting: false when another holds it or the file cannot
    // be made.
    bool TryLock(const std::string& strPath);
    bool IsHeld() const { return m_nFd >= 0; }

private:
    int m_nFd = -1;
};
