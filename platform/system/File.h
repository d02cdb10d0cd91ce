// A file opened by path for reading or writing, closed when the object goes. Reads go straight to
// the system, so callers read in large blocks. Writes gather in a buffer of 1 MB that goes out
// when it is full and on Flush and Close, so that a file written in many small pieces costs few
// system calls; a write error may therefore arrive at a later Write, at Flush or at Close, and a
// caller that must know the data reached the file calls Close (or Flush) itself. Failures arrive
// as CFileException: opening, reading, writing, flushing and closing.
//
// The share modes become advisory locks (flock) taken when the file opens: a shared lock for
// shareDenyWrite, an exclusive one for shareExclusive, so two instances of the program never read
// a song while the other writes it. A lock held elsewhere fails the open with sharingViolation.
//
// Threads: one object is used by one thread at a time.
#pragma once

#include "platform/system/CString.h"
#include "platform/system/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CFileException;

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
        // Ours: with modeCreate, fails when anything, a link included, already has the name.
        modeCreateNew = 0x100000,
    };

    CFile() = default;
    // Opens or throws CFileException.
    CFile(const CString& strPath, UINT nOpenFlags);
    // Writes what is buffered and closes, ignoring errors.
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    CFile(CFile&& other) noexcept;
    CFile& operator=(CFile&& other) noexcept;

    // False, with the reason in *pError when given, when the file cannot be opened.
    bool Open(const CString& strPath, UINT nOpenFlags, CFileException* pError = nullptr);
    // Reads up to nCount bytes; returns how many were read, fewer only at the end of the file.
    UINT Read(void* pBuffer, UINT nCount);
    // Writes all nCount bytes or throws (a full disk included).
    void Write(const void* pBuffer, UINT nCount);
    // Writes what is buffered and makes everything written durable on the disk.
    void Flush();
    // Writes what is buffered and closes.
    void Close();
    // Closes without reporting errors, dropping what is buffered.
    void Abort();

    // Bytes in the file; 0 for what is not a regular file (a pipe or a device).
    std::uint64_t GetLength() const;
    // Bytes from the start of the file to the current position.
    std::uint64_t GetPosition() const;
    CString GetFilePath() const { return m_strFileName; }
    bool IsOpen() const { return m_fd >= 0; }

    // Opens a new file with a unique name in the directory of strTarget, for writing, with the
    // permissions strTarget has when it exists. Throws CFileException.
    static CFile CreateTemporaryBeside(const CString& strTarget);
    // The file that a path names once symbolic links are followed; the path itself when it names
    // nothing yet, so that a save through a link replaces the file and keeps the link.
    static CString GetFinalPath(const CString& strPath);
    // Renames a file, replacing any file that has the new name in one step.
    static void Rename(const CString& strOldName, const CString& strNewName);
    static void Remove(const CString& strFileName);

private:
    void WriteThrough(const char* pBytes, std::size_t nCount);
    void DrainWrites();
    [[noreturn]] void ThrowOsError(int nOsError) const;

    int m_fd = -1;
    CString m_strFileName;
    std::unique_ptr<char[]> m_pWriteBuffer; // made at the first write
    std::size_t m_nPending = 0;             // bytes of m_pWriteBuffer not yet written
};
