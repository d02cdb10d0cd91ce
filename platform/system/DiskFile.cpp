#include "platform/system/DiskFile.h"

#include "platform/system/FileError.h"
#include "platform/system/OutOfMemoryError.h"
#include "platform/system/TextFormat.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <random>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr EFileMode kAccessMask = static_cast<EFileMode>(0x0003);
constexpr EFileMode kShareMask = static_cast<EFileMode>(0x0070);
constexpr mode_t kNewFileMode = 0666; // less the umask, as for any new file
constexpr mode_t kPermissionBits = 07777;
constexpr int kTemporaryNameTries = 100;
constexpr std::size_t kWriteBufferBytes = std::size_t{1} << 20;
// A write this long goes to the file as it is, after what is buffered: gathering it would only
// add a copy of it to a system call that is long anyway.
constexpr std::size_t kWriteThroughBytes = std::size_t{128} << 10;
// A read buffer is sized to what the file has left between these, so that a small file comes
// in one read and a large one in reads long enough that their cost is the copying.
constexpr std::size_t kMinReadBufferBytes = std::size_t{4} << 10;
constexpr std::size_t kMaxReadBufferBytes = std::size_t{128} << 10;
// Hidden temporaries are ours by this form alone, the same short name whatever the target's, so
// that a target of any length the folder accepts leaves room for it.
constexpr std::string_view kTemporaryPrefix = ".Vortiplex-save-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kTemporaryRandomDigits = 16; // hexadecimal

int AccessFlags(EFileMode mode) {
    return (mode & kAccessMask) == EFileMode::Write ? O_WRONLY : O_RDONLY;
}

int CreateFlags(EFileMode mode) {
    return (mode & EFileMode::Create) == EFileMode::Create ? O_CREAT : 0;
}

// Emptying waits for the lock, so that an open refused by another's lock destroys nothing.
bool Truncates(EFileMode mode) {
    return (mode & EFileMode::Create) == EFileMode::Create;
}

// 0 when the share mode asks for no lock.
int LockOperation(EFileMode mode) {
    switch (mode & kShareMask) {
    case EFileMode::ShareDenyWrite:
        return LOCK_SH | LOCK_NB;
    case EFileMode::ShareExclusive:
        return LOCK_EX | LOCK_NB;
    default:
        return 0;
    }
}

std::string DirectoryOf(const std::string& strPath) {
    const std::size_t nSlash = strPath.rfind('/');
    if (nSlash == std::string::npos)
        return ".";
    return nSlash == 0 ? std::string("/") : strPath.substr(0, nSlash);
}

std::string FileNameOf(const std::string& strPath) {
    const std::size_t nSlash = strPath.rfind('/');
    return nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
}

std::string TemporaryName(std::mt19937_64& random) {
    return FormatText("%.*s%016llx%.*s", static_cast<int>(kTemporaryPrefix.size()),
                      kTemporaryPrefix.data(), static_cast<unsigned long long>(random()),
                      static_cast<int>(kTemporarySuffix.size()), kTemporarySuffix.data());
}

bool IsTemporaryName(std::string_view name) {
    if (name.size() != kTemporaryPrefix.size() + kTemporaryRandomDigits + kTemporarySuffix.size() ||
        !name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix))
        return false;
    const std::string_view digits = name.substr(kTemporaryPrefix.size(), kTemporaryRandomDigits);
    return std::all_of(digits.begin(), digits.end(), [](char ch) {
        return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f');
    });
}

// Closes a descriptor that failed a step of opening; errno stays that step's.
int Fail(int fd) {
    const int nError = errno;
    ::close(fd);
    errno = nError;
    return -1;
}

// The descriptor with its lock taken and, if asked, emptied; -1 with errno set on failure.
int OpenLocked(const std::string& strPath, EFileMode mode) {
    // Non-blocking only while opening, so that a named pipe chosen by mistake cannot hang the
    // program waiting for a writer.
    const int nFlags = AccessFlags(mode) | CreateFlags(mode) | O_CLOEXEC | O_NONBLOCK;
    const int fd = ::open(strPath.c_str(), nFlags, kNewFileMode);
    if (fd < 0)
        return -1;
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        return Fail(fd);
    const int nLock = LockOperation(mode);
    if (nLock != 0 && ::flock(fd, nLock) != 0)
        return Fail(fd);
    // A device or pipe cannot be emptied and has nothing to lose.
    if (Truncates(mode) && ::ftruncate(fd, 0) != 0 && errno != EINVAL)
        return Fail(fd);
    return fd;
}

// The file's size less the position, when it is a regular file; a pipe or a device gives
// kMaxReadBufferBytes, as much as one read may bring.
std::size_t ReadBufferSizeFor(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return kMaxReadBufferBytes;
    const off_t nPos = std::max<off_t>(::lseek(fd, 0, SEEK_CUR), 0);
    const auto nLeft = static_cast<std::uint64_t>(std::max<off_t>(st.st_size - nPos, 0));
    return static_cast<std::size_t>(
        std::clamp<std::uint64_t>(nLeft, kMinReadBufferBytes, kMaxReadBufferBytes));
}

// The folder a replacement is made in, for the *at calls: readable where it may be, so that it
// can be listed and synced; a folder that may be written but not listed still takes one.
int OpenFolder(const std::string& strFolder) {
    const int fd = ::open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES)
        return fd;
    return ::open(strFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// True while the name in the folder is the open file itself.
bool StillNamed(int nFolder, const char* pszName, int fd) {
    struct stat named {};
    struct stat open {};
    return ::fstatat(nFolder, pszName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// Every replacement holds an exclusive lock on its temporary for its whole life, so one whose
// lock is free was left by a program killed while saving.
void RemoveIfStale(int nFolder, const char* pszName) {
    const int fd = ::openat(nFolder, pszName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        StillNamed(nFolder, pszName, fd))
        ::unlinkat(nFolder, pszName, 0);
    ::close(fd);
}

// Best effort: a folder that cannot be listed keeps what it has.
void RemoveStaleTemporaries(int nFolder) {
    const int fd = ::openat(nFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* pDir = ::fdopendir(fd);
    if (!pDir) {
        ::close(fd);
        return;
    }
    while (const dirent* pEntry = ::readdir(pDir)) {
        if (IsTemporaryName(pEntry->d_name))
            RemoveIfStale(nFolder, pEntry->d_name);
    }
    ::closedir(pDir);
}

std::string ProcPathOf(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// A file in the folder with no name until it is linked in, so that nothing of it stays on the
// disk if the program dies first; -1 with errno set, EOPNOTSUPP where there are none.
int OpenUnnamed(int nFolder) {
    // Linking it in later goes through the process's descriptors as files.
    if (::access(ProcPathOf(nFolder).c_str(), F_OK) != 0) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::openat(nFolder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode);
}

// What a kernel or a file system without unnamed files answers.
bool LacksUnnamedFiles(int nError) {
    return nError == EOPNOTSUPP || nError == EISDIR || nError == EINVAL;
}

// A new file of ours under a temporary name, locked before it is handed out; -1 with errno set.
int OpenNamed(int nFolder, std::string& strName) {
    std::mt19937_64 random(std::random_device{}());
    for (int nTry = 0; nTry < kTemporaryNameTries; ++nTry) {
        const std::string strTry = TemporaryName(random);
        const int fd = ::openat(nFolder, strTry.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // A cleaner between the open and the lock takes the file for stale: another name then.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(nFolder, strTry.c_str(), fd)) {
            strName = strTry;
            return fd;
        }
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// Links an unnamed file in under a temporary name; false with errno set.
bool LinkUnderTemporaryName(int fd, int nFolder, std::string& strName) {
    std::mt19937_64 random(std::random_device{}());
    for (int nTry = 0; nTry < kTemporaryNameTries; ++nTry) {
        const std::string strTry = TemporaryName(random);
        if (::linkat(AT_FDCWD, ProcPathOf(fd).c_str(), nFolder, strTry.c_str(),
                     AT_SYMLINK_FOLLOW) == 0) {
            strName = strTry;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

[[noreturn]] void ThrowAbout(int nOsError, const std::string& strPath) {
    throw CFileError::FromOsError(nOsError, strPath);
}

// The buffers are the file's only allocations.
std::unique_ptr<char[]> MakeBuffer(std::size_t nBytes) {
    try {
        // Not zero-filled: only what is read or written into it is ever taken out of it.
        return std::make_unique_for_overwrite<char[]>(nBytes);
    } catch (const std::bad_alloc&) {
        throw COutOfMemoryError();
    }
}

} // namespace

// The folder stays open from the start of a replacement to its end, so that the file goes in
// place in the folder it was made in whatever happens to the path meanwhile.
struct CDiskFile::SReplacement {
    SReplacement() = default;
    SReplacement(const SReplacement&) = delete;
    SReplacement& operator=(const SReplacement&) = delete;
    // The replacement never took its place: its temporary name goes.
    ~SReplacement() {
        if (!m_strTemporary.empty())
            ::unlinkat(m_nFolder, m_strTemporary.c_str(), 0);
        if (m_nFolder >= 0)
            ::close(m_nFolder);
    }

    int m_nFolder = -1;
    std::string m_strTarget;    // its name in the folder
    std::string m_strTemporary; // the file's name in the folder; empty while it has none
};

CDiskFile::CDiskFile(const std::string& strPath, EFileMode mode) {
    const int fd = OpenLocked(strPath, mode);
    if (fd < 0)
        ThrowAbout(errno, strPath);
    m_fd = fd;
    m_strFileName = strPath;
}

CDiskFile::~CDiskFile() {
    if (!m_pReplacement) {
        try {
            DrainWrites();
        } catch (const CFileError&) {
            // Nothing to tell: a caller that needs to know calls Close.
        }
    }
    Abort();
}

CDiskFile::CDiskFile(CDiskFile&& other) noexcept {
    *this = std::move(other);
}

CDiskFile& CDiskFile::operator=(CDiskFile&& other) noexcept {
    if (this != &other) {
        Abort();
        m_fd = std::exchange(other.m_fd, -1);
        m_strFileName = std::move(other.m_strFileName);
        m_pReadBuffer = std::move(other.m_pReadBuffer);
        m_nReadSize = std::exchange(other.m_nReadSize, 0);
        m_nReadPos = std::exchange(other.m_nReadPos, 0);
        m_nReadEnd = std::exchange(other.m_nReadEnd, 0);
        m_pWriteBuffer = std::move(other.m_pWriteBuffer);
        m_nWriteSize = std::exchange(other.m_nWriteSize, 0);
        m_nPending = std::exchange(other.m_nPending, 0);
        m_pReplacement = std::move(other.m_pReplacement);
    }
    return *this;
}

std::size_t CDiskFile::Read(void* pBuffer, std::size_t nCount) {
    DrainWrites();
    auto* pBytes = static_cast<char*>(pBuffer);
    std::size_t nRead = TakeReadAhead(pBytes, nCount);
    while (nRead < nCount) {
        const std::size_t nWanted = nCount - nRead;
        // What would fill the buffer anyway goes straight to the caller's memory.
        if (nWanted >= kMaxReadBufferBytes) {
            const std::size_t n = ReadSome(pBytes + nRead, nWanted);
            if (n == 0)
                break;
            nRead += n;
        } else {
            if (!FillReadBuffer())
                break;
            nRead += TakeReadAhead(pBytes + nRead, nWanted);
        }
    }
    return nRead;
}

std::size_t CDiskFile::TakeReadAhead(char* pBytes, std::size_t nCount) {
    const std::size_t n = std::min(nCount, m_nReadEnd - m_nReadPos);
    if (n > 0)
        std::memcpy(pBytes, m_pReadBuffer.get() + m_nReadPos, n);
    m_nReadPos += n;
    return n;
}

// 0 only at the end of the file.
std::size_t CDiskFile::ReadSome(char* pBytes, std::size_t nCount) {
    for (;;) {
        const ssize_t n = ::read(m_fd, pBytes, nCount);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            ThrowOsError(errno);
    }
}

// False at the end of the file.
bool CDiskFile::FillReadBuffer() {
    if (!m_pReadBuffer) {
        const std::size_t nSize = ReadBufferSizeFor(m_fd);
        m_pReadBuffer = MakeBuffer(nSize);
        m_nReadSize = nSize;
    }
    m_nReadPos = 0;
    m_nReadEnd = 0;
    m_nReadEnd = ReadSome(m_pReadBuffer.get(), m_nReadSize);
    return m_nReadEnd > 0;
}

// Before a write: the file's position goes back to the bytes the caller has taken. A pipe has
// no position to go back to, and is never both read and written.
void CDiskFile::DropReadAhead() {
    const std::size_t nAhead = m_nReadEnd - m_nReadPos;
    m_nReadPos = 0;
    m_nReadEnd = 0;
    if (nAhead > 0)
        ::lseek(m_fd, -static_cast<off_t>(nAhead), SEEK_CUR);
}

void CDiskFile::ExpectToWrite(std::uint64_t nBytes) {
    if (!m_pWriteBuffer)
        m_nWriteSize =
            static_cast<std::size_t>(std::clamp<std::uint64_t>(nBytes, 1, kWriteBufferBytes));
}

void CDiskFile::Write(const void* pBuffer, std::size_t nCount) {
    DropReadAhead();
    const auto* pBytes = static_cast<const char*>(pBuffer);
    if (m_nWriteSize == 0)
        m_nWriteSize = kWriteBufferBytes;
    const bool bThrough = nCount >= std::min(m_nWriteSize, kWriteThroughBytes);
    if (bThrough || m_nPending + nCount > m_nWriteSize)
        DrainWrites();
    if (bThrough) {
        WriteThrough(pBytes, nCount);
        return;
    }
    if (!m_pWriteBuffer)
        m_pWriteBuffer = MakeBuffer(m_nWriteSize);
    std::memcpy(m_pWriteBuffer.get() + m_nPending, pBytes, nCount);
    m_nPending += nCount;
}

void CDiskFile::WriteThrough(const char* pBytes, std::size_t nCount) {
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

void CDiskFile::DrainWrites() {
    // Emptied first: bytes that failed once are not written again by a later call.
    const std::size_t nCount = std::exchange(m_nPending, 0);
    if (nCount > 0)
        WriteThrough(m_pWriteBuffer.get(), nCount);
}

void CDiskFile::Flush() {
    DrainWrites();
    if (::fsync(m_fd) != 0 && errno != EINVAL)
        ThrowOsError(errno);
}

void CDiskFile::Close() {
    if (m_fd < 0)
        return;
    if (m_pReplacement) {
        Abort();
        return;
    }
    try {
        DrainWrites();
    } catch (const CFileError&) {
        Abort();
        throw;
    }
    // The descriptor is gone whatever close reports, so it is never closed twice.
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0 && errno != EINTR)
        ThrowOsError(errno);
}

void CDiskFile::Abort() {
    m_nPending = 0;
    m_nReadPos = 0;
    m_nReadEnd = 0;
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    m_pReplacement.reset();
}

std::uint64_t CDiskFile::GetLength() const {
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        ThrowOsError(errno);
    if (!S_ISREG(st.st_mode))
        return 0;
    return std::max(static_cast<std::uint64_t>(st.st_size), GetPosition());
}

std::uint64_t CDiskFile::GetPosition() const {
    const off_t nPos = ::lseek(m_fd, 0, SEEK_CUR);
    // A pipe has no position; nothing of it counts as read.
    if (nPos < 0)
        return 0;
    return static_cast<std::uint64_t>(nPos) - (m_nReadEnd - m_nReadPos) + m_nPending;
}

CDiskFile CDiskFile::CreateReplacement(const std::string& strTarget, bool bNamed) {
    auto pReplacement = std::make_unique<SReplacement>();
    SReplacement& replacement = *pReplacement;
    replacement.m_strTarget = FileNameOf(strTarget);
    replacement.m_nFolder = OpenFolder(DirectoryOf(strTarget));
    if (replacement.m_nFolder < 0)
        ThrowAbout(errno, strTarget);
    const int nFolder = replacement.m_nFolder;
    const char* pszTarget = replacement.m_strTarget.c_str();

    // Renaming over a file needs only the folder's permission; writing it, the file's own. A
    // file the user has made read-only stays as it is.
    struct stat target {};
    const bool bExists = ::fstatat(nFolder, pszTarget, &target, 0) == 0;
    if (bExists && ::faccessat(nFolder, pszTarget, W_OK, AT_EACCESS) != 0)
        ThrowAbout(errno, strTarget);

    RemoveStaleTemporaries(nFolder);
    int fd = bNamed ? -1 : OpenUnnamed(nFolder);
    if (fd < 0 && !bNamed && !LacksUnnamedFiles(errno))
        ThrowAbout(errno, strTarget);
    if (fd >= 0) {
        // Held once it has a name too, so that no cleaner takes it for stale.
        ::flock(fd, LOCK_EX | LOCK_NB);
    } else {
        fd = OpenNamed(nFolder, replacement.m_strTemporary);
        if (fd < 0)
            ThrowAbout(errno, strTarget);
    }
    if (bExists)
        ::fchmod(fd, target.st_mode & kPermissionBits);

    CDiskFile file;
    file.m_fd = fd;
    file.m_strFileName = strTarget;
    file.m_pReplacement = std::move(pReplacement);
    return file;
}

void CDiskFile::CommitReplacement() {
    try {
        Flush();
        PutInPlace();
        const int fd = std::exchange(m_fd, -1);
        if (::close(fd) != 0 && errno != EINTR)
            ThrowOsError(errno);
        // The new name is an entry of the folder, and the folder's own sync keeps it through a
        // power cut. A folder open only by path cannot be synced.
        if (::fsync(m_pReplacement->m_nFolder) != 0 && errno != EINVAL && errno != EBADF)
            ThrowOsError(errno);
    } catch (const CFileError&) {
        Abort();
        throw;
    }
    m_pReplacement.reset();
}

// Renaming over the target replaces it in one step; a file with no name yet takes the target's
// directly when there is none, or else a temporary name first.
void CDiskFile::PutInPlace() {
    SReplacement& replacement = *m_pReplacement;
    const int nFolder = replacement.m_nFolder;
    if (replacement.m_strTemporary.empty()) {
        if (::linkat(AT_FDCWD, ProcPathOf(m_fd).c_str(), nFolder, replacement.m_strTarget.c_str(),
                     AT_SYMLINK_FOLLOW) == 0)
            return;
        if (errno != EEXIST || !LinkUnderTemporaryName(m_fd, nFolder, replacement.m_strTemporary))
            ThrowOsError(errno);
    }
    if (::renameat(nFolder, replacement.m_strTemporary.c_str(), nFolder,
                   replacement.m_strTarget.c_str()) != 0)
        ThrowOsError(errno);
    replacement.m_strTemporary.clear();
}

std::string CDiskFile::GetFinalPath(const std::string& strPath) {
    char* pszResolved = ::realpath(strPath.c_str(), nullptr);
    if (!pszResolved)
        return strPath;
    std::string strResolved(pszResolved);
    std::free(pszResolved);
    return strResolved;
}

void CDiskFile::ThrowOsError(int nOsError) const {
    ThrowAbout(nOsError, m_strFileName);
}
