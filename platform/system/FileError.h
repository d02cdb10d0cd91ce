// A file operation that failed: opening, reading, writing, flushing, closing, or putting a
// replacement in place. It names the file and carries the errno value behind it; its text is
// "<file>: <the system's words for that errno>".
//
// Any thread; an error object is used only by the thread that caught it.
#pragma once

#include "platform/system/SystemError.h"

#include <string>

class CFileError : public CSystemError {
public:
    // What went wrong, as far as a caller tells the cases apart. A failure with no errno behind
    // it shows its cause's number.
    enum class ECause {
        None = 0,
        Generic = 1,
        FileNotFound = 2,
        BadPath = 3,
        TooManyOpenFiles = 4,
        AccessDenied = 5,
        BadSeek = 9,
        HardIO = 10,
        SharingViolation = 11, // another holds the file's lock
        DiskFull = 13,
    };

    // nOsError is the errno value behind the failure, or 0.
    CFileError(ECause cause, int nOsError, std::string strFileName);
    // The failure that errno value stands for.
    static CFileError FromOsError(int nOsError, std::string strFileName);

    // The cause that an errno value stands for.
    static ECause CauseOfOsError(int nOsError);

    ECause Cause() const { return m_cause; }
    int OsError() const { return m_nOsError; }
    const std::string& FileName() const { return m_strFileName; }

private:
    ECause m_cause;
    int m_nOsError;
    std::string m_strFileName;
};
