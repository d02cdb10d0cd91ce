/*
 * Keeps the lock as an open descriptor, so closing that descriptor is what lets go of it.
 */
#include "platform/system/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace {
constexpr mode_t kOwnerOnly = 0600;
} // namespace

CFileLock::~CFileLock() {
    if (m_nFd >= 0)
        ::close(m_nFd);
}

CFileLock::CFileLock(CFileLock&& other) noexcept : m_nFd(std::exchange(other.m_nFd, -1)) {}

CFileLock& CFileLock::operator=(CFileLock&& other) noexcept {
    if (this != &other) {
        if (m_nFd >= 0)
            ::close(m_nFd);
        m_nFd = std::exchange(other.m_nFd, -1);
    }
    return *this;
}

bool CFileLock::TryLock(const std::string& strPath) {
    // Already holding a lock answers true, whatever strPath names.
    if (m_nFd >= 0)
        return true;
    // Without O_CLOEXEC a program started from here would inherit the descriptor and keep the lock
    // alive after this object closed it.
    const int nFd = ::open(strPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kOwnerOnly);
    if (nFd < 0)
        return false;
    if (::flock(nFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(nFd);
        return false;
    }
    // Stored only once locked: a descriptor here means the lock is held.
    m_nFd = nFd;
    return true;
}
