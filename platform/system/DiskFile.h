// A file opened by path for reading or writing, closed when the object goes. Reads come through
// a buffer of the file's own, filled by as few system calls as the file allows (a small file in
// one), so that a caller may read a field at a time. Writes gather in a buffer of up to 1 MB that
// goes out when it is full and on Flush and Close, so that a file written in many small pieces
// costs few system calls; a long piece (128 KB or more) goes straight out after what is
// gathered. A write error may therefore arrive at a later Write, at Flush or at
// Close, and a caller that must know the data reached the file calls Close (or Flush) itself.
// Failures arrive as CFileError: opening, reading, writing, flushing and closing; memory for the
// buffers as COutOfMemoryError.
//
// The share modes become advisory locks (flock) taken when the file opens: a shared lock for
// ShareDenyWrite, an exclusive one for ShareExclusive, so two instances of the program never read
// a song while the other writes it. A lock held elsewhere fails the open with SharingViolation.
//
// A replacement is a new file that takes the place of a target only once it is whole and on the
// disk: unnamed while it is written where the folder allows it, otherwise under a short hidden
// name that goes again whenever the replacement ends without taking its place. A replacement
// killed with the process leaves at most such a hidden file, which the next replacement in that
// folder removes.
//
// Threads: one object is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// How a file opens. Without Write it is opened for reading; Create makes it or empties it; with
// neither share mode it takes no lock.
enum class EFileMode : std::uint32_t {
    Read = 0x0000,
    Write = 0x0001,
    ShareExclusive = 0x0010,
    ShareDenyWrite = 0x0020,
    Create = 0x1000,
};

constexpr EFileMode operator|(EFileMode a, EFileMode b) {
    return static_cast<EFileMode>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}

constexpr EFileMode operator&(EFileMode a, EFileMode b) {
    return static_cast<EFileMode>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}

class CDiskFile {
public:
    CDiskFile() = default;
    // Opens or throws CFileError.
    CDiskFile(const std::string& strPath, EFileMode mode);
    // Writes what is buffered and closes, ignoring errors; drops a replacement not committed.
    ~CDiskFile();
    CDiskFile(const CDiskFile&) = delete;
    CDiskFile& operator=(const CDiskFile&) = delete;
    CDiskFile(CDiskFile&& other) noexcept;
    CDiskFile& operator=(CDiskFile&& other) noexcept;

    // Reads up to nCount bytes; returns how many were read, fewer only at the end of the file.
    std::size_t Read(void* pBuffer, std::size_t nCount);
    // Writes all nCount bytes or throws (a full disk included).
    void Write(const void* pBuffer, std::size_t nCount);
    // Writes what is buffered and makes everything written durable on the disk.
    void Flush();
    // Writes what is buffered and closes; drops a replacement not committed.
    void Close();
    // Closes without reporting errors, dropping what is buffered (and a replacement).
    void Abort();

    // The most the coming writes will add up to, when the caller knows it: the write buffer is
    // made no larger. Before the first Write.
    void ExpectToWrite(std::uint64_t nBytes);

    // Bytes in the file; 0 for what is not a regular file (a pipe or a device).
    std::uint64_t GetLength() const;
    // Bytes from the start of the file to the current position.
    std::uint64_t GetPosition() const;
    // A replacement's is its target's.
    const std::string& GetFilePath() const { return m_strFileName; }
    bool IsOpen() const { return m_fd >= 0; }

    // Opens a replacement for writing, with the permissions strTarget has when it exists. A
    // target that exists and may not be written is refused with AccessDenied and left alone.
    // bNamed asks for a named temporary even where the folder has unnamed ones. Throws
    // CFileError naming strTarget.
    static CDiskFile CreateReplacement(const std::string& strTarget, bool bNamed = false);
    // Writes what is buffered, makes the replacement durable and puts it in place of its target
    // in one step, then makes the folder's new entry durable too. Throws CFileError; the
    // target is then either untouched or already the new file, and the replacement is gone.
    // Close, Abort or the destructor end a replacement that was not committed by dropping it.
    void CommitReplacement();
    // The file that a path names once symbolic links are followed; the path itself when it names
    // nothing yet, so that a save through a link replaces the file and keeps the link.
    static std::string GetFinalPath(const std::string& strPath);

private:
    struct SReplacement;

    std::size_t TakeReadAhead(char* pBytes, std::size_t nCount);
    std::size_t ReadSome(char* pBytes, std::size_t nCount);
    bool FillReadBuffer();
    void DropReadAhead();
    void WriteThrough(const char* pBytes, std::size_t nCount);
    void DrainWrites();
    void PutInPlace();
    [[noreturn]] void ThrowOsError(int nOsError) const;

    int m_fd = -1;
    std::string m_strFileName;
    std::unique_ptr<char[]> m_pReadBuffer;        // made at the first read
    std::size_t m_nReadSize = 0;                  // bytes m_pReadBuffer holds
    std::size_t m_nReadPos = 0;                   // the next byte of m_pReadBuffer to hand out
    std::size_t m_nReadEnd = 0;                   // bytes of m_pReadBuffer filled from the file
    std::unique_ptr<char[]> m_pWriteBuffer;       // made at the first write
    std::size_t m_nWriteSize = 0;                 // bytes m_pWriteBuffer holds, or will
    std::size_t m_nPending = 0;                   // bytes of m_pWriteBuffer not yet written
    std::unique_ptr<SReplacement> m_pReplacement; // null unless a replacement not yet committed
};
