#include "platform/system/File.h"

#include "platform/system/Exception.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr UINT kAccessMask = 0x0003;
constexpr UINT kShareMask = 0x0070;
constexpr mode_t kNewFileMode = 0666; // less the umask, as for any new file
constexpr mode_t kPermissionBits = 07777;
constexpr int kTemporaryNameTries = 100;
constexpr std::size_t kWriteBufferBytes = std::size_t{1} << 20;

int AccessFlags(UINT nOpenFlags) {
    switch (nOpenFlags & kAccessMask) {
    case CFile::modeWrite:
        return O_WRONLY;
    case CFile::modeReadWrite:
        return O_RDWR;
    default:
        return O_RDONLY;
    }
}

int CreateFlags(UINT nOpenFlags) {
    if (!(nOpenFlags & CFile::modeCreate))
        return 0;
    if (nOpenFlags & CFile::modeCreateNew)
        return O_CREAT | O_EXCL | O_NOFOLLOW;
    return O_CREAT;
}

// Emptying waits for the lock, so that an open refused by another's lock destroys nothing.
bool Truncates(UINT nOpenFlags) {
    return (nOpenFlags & CFile::modeCreate) && !(nOpenFlags & CFile::modeNoTruncate) &&
           !(nOpenFlags & CFile::modeCreateNew);
}

// 0 when the share mode asks for no lock.
int LockOperation(UINT nOpenFlags) {
    switch (nOpenFlags & kShareMask) {
    case CFile::shareDenyWrite:
        return LOCK_SH | LOCK_NB;
    case CFile::shareExclusive:
    case CFile::shareDenyRead:
        return LOCK_EX | LOCK_NB;
    default:
        return 0;
    }
}

CString DirectoryOf(const CString& strPath) {
    const int nSlash = strPath.ReverseFind('/');
    if (nSlash < 0)
        return ".";
    return nSlash == 0 ? CString("/") : strPath.Left(nSlash);
}

CString FileNameOf(const CString& strPath) {
    const int nSlash = strPath.ReverseFind('/');
    return strPath.Right(strPath.GetLength() - nSlash - 1);
}

// A hidden name beside the target that no other save picks: the target's name, the process and
// a random part.
CString TemporaryName(const CString& strTarget, std::mt19937_64& random) {
    CString strName;
    strName.Format("%s/.%s.%ld.%016llx.tmp", DirectoryOf(strTarget).c_str(),
                   FileNameOf(strTarget).c_str(), static_cast<long>(getpid()),
                   static_cast<unsigned long long>(random()));
    return strName;
}

// Closes a descriptor that failed a step of opening; errno stays that step's.
int Fail(int fd) {
    const int nError = errno;
    ::close(fd);
    errno = nError;
    return -1;
}

// The descriptor with its lock taken and, if asked, emptied; -1 with errno set on failure.
int OpenLocked(const CString& strPath, UINT nOpenFlags) {
    // Non-blocking only while opening, so that a named pipe chosen by mistake cannot hang the
    // program waiting for a writer.
    const int nFlags = AccessFlags(nOpenFlags) | CreateFlags(nOpenFlags) | O_CLOEXEC | O_NONBLOCK;
    const int fd = ::open(strPath.c_str(), nFlags, kNewFileMode);
    if (fd < 0)
        return -1;
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        return Fail(fd);
    const int nLock = LockOperation(nOpenFlags);
    if (nLock != 0 && ::flock(fd, nLock) != 0)
        return Fail(fd);
    // A device or pipe cannot be emptied and has nothing to lose.
    if (Truncates(nOpenFlags) && ::ftruncate(fd, 0) != 0 && errno != EINVAL)
        return Fail(fd);
    return fd;
}

} // namespace

CFile::CFile(const CString& strPath, UINT nOpenFlags) {
    CFileException error(CFileException::none, 0, strPath);
    if (!Open(strPath, nOpenFlags, &error))
        throw error;
}

CFile::~CFile() {
    try {
        DrainWrites();
    } catch (const CFileException&) {
        // Nothing to tell: a caller that needs to know calls Close.
    }
    Abort();
}

CFile::CFile(CFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_strFileName(std::move(other.m_strFileName)),
      m_pWriteBuffer(std::move(other.m_pWriteBuffer)),
      m_nPending(std::exchange(other.m_nPending, 0)) {}

CFile& CFile::operator=(CFile&& other) noexcept {
    if (this != &other) {
        Abort();
        m_fd = std::exchange(other.m_fd, -1);
        m_strFileName = std::move(other.m_strFileName);
        m_pWriteBuffer = std::move(other.m_pWriteBuffer);
        m_nPending = std::exchange(other.m_nPending, 0);
    }
    return *this;
}

bool CFile::Open(const CString& strPath, UINT nOpenFlags, CFileException* pError) {
    Abort();
    const int fd = OpenLocked(strPath, nOpenFlags);
    if (fd < 0) {
        if (pError)
            *pError = CFileException(CFileException::OsErrorToCause(errno), errno, strPath);
        return false;
    }
    m_fd = fd;
    m_strFileName = strPath;
    return true;
}

UINT CFile::Read(void* pBuffer, UINT nCount) {
    DrainWrites();
    auto* pBytes = static_cast<char*>(pBuffer);
    UINT nRead = 0;
    while (nRead < nCount) {
        const ssize_t n = ::read(m_fd, pBytes + nRead, nCount - nRead);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowOsError(errno);
        }
        nRead += static_cast<UINT>(n);
    }
    return nRead;
}

void CFile::Write(const void* pBuffer, UINT nCount) {
    const auto* pBytes = static_cast<const char*>(pBuffer);
    if (m_nPending + nCount > kWriteBufferBytes)
        DrainWrites();
    if (nCount >= kWriteBufferBytes) {
        WriteThrough(pBytes, nCount);
        return;
    }
    if (!m_pWriteBuffer) {
        try {
            m_pWriteBuffer = std::make_unique<char[]>(kWriteBufferBytes);
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        }
    }
    std::memcpy(m_pWriteBuffer.get() + m_nPending, pBytes, nCount);
    m_nPending += nCount;
}

void CFile::WriteThrough(const char* pBytes, std::size_t nCount) {
    std::size_t nWritten = 0;
    while (nWritten < nCount) {
        const ssize_t n = ::write(m_fd, pBytes + nWritten, nCount - nWritten);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowOsError(errno);
        }
        nWritten += static_cast<std::size_t>(n);
    }
}

void CFile::DrainWrites() {
    // Emptied first: bytes that failed once are not written again by a later call.
    const std::size_t nCount = std::exchange(m_nPending, 0);
    if (nCount > 0)
        WriteThrough(m_pWriteBuffer.get(), nCount);
}

void CFile::Flush() {
    DrainWrites();
    if (::fsync(m_fd) != 0 && errno != EINVAL)
        ThrowOsError(errno);
}

void CFile::Close() {
    if (m_fd < 0)
        return;
    try {
        DrainWrites();
    } catch (const CFileException&) {
        Abort();
        throw;
    }
    // The descriptor is gone whatever close reports, so it is never closed twice.
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0 && errno != EINTR)
        ThrowOsError(errno);
}

void CFile::Abort() {
    m_nPending = 0;
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

std::uint64_t CFile::GetLength() const {
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        ThrowOsError(errno);
    if (!S_ISREG(st.st_mode))
        return 0;
    return std::max(static_cast<std::uint64_t>(st.st_size), GetPosition());
}

std::uint64_t CFile::GetPosition() const {
    const off_t nPos = ::lseek(m_fd, 0, SEEK_CUR);
    // A pipe has no position; nothing of it counts as read.
    if (nPos < 0)
        return 0;
    return static_cast<std::uint64_t>(nPos) + m_nPending;
}

CFile CFile::CreateTemporaryBeside(const CString& strTarget) {
    std::mt19937_64 random(std::random_device{}());
    CFile file;
    CFileException error(CFileException::none, 0, strTarget);
    for (int nTry = 0; nTry < kTemporaryNameTries; ++nTry) {
        if (file.Open(TemporaryName(strTarget, random),
                      modeCreate | modeCreateNew | modeWrite | shareExclusive, &error))
            break;
        if (error.m_lOsError != EEXIST)
            throw error;
    }
    if (!file.IsOpen())
        throw error;
    struct stat st {};
    if (::stat(strTarget.c_str(), &st) == 0)
        ::fchmod(file.m_fd, st.st_mode & kPermissionBits);
    return file;
}

CString CFile::GetFinalPath(const CString& strPath) {
    char* pszResolved = ::realpath(strPath.c_str(), nullptr);
    if (!pszResolved)
        return strPath;
    CString strResolved(pszResolved);
    std::free(pszResolved);
    return strResolved;
}

void CFile::Rename(const CString& strOldName, const CString& strNewName) {
    if (::rename(strOldName.c_str(), strNewName.c_str()) != 0)
        AfxThrowFileException(CFileException::OsErrorToCause(errno), errno, strNewName);
}

void CFile::Remove(const CString& strFileName) {
    if (::unlink(strFileName.c_str()) != 0)
        AfxThrowFileException(CFileException::OsErrorToCause(errno), errno, strFileName);
}

void CFile::ThrowOsError(int nOsError) const {
    AfxThrowFileException(CFileException::OsErrorToCause(nOsError), nOsError, m_strFileName);
}
