// The failures that file and memory operations raise: CException and its kinds. They are thrown
// by value and caught by reference by the command that started the operation, which reports them.
// Running out of memory arrives as CMemoryException, never as std::bad_alloc, wherever the
// sequencer's code allocates on behalf of a command that reports failures.
//
// Any thread; an exception object is used only by the thread that caught it.
#pragma once

#include "platform/system/CString.h"

#include <exception>
#include <string>

class CException : public std::exception {
public:
    // The text a message box would show for this failure.
    virtual CString GetErrorMessage() const = 0;
    const char* what() const noexcept override;

protected:
    CException() = default;

private:
    mutable std::string m_strWhat;
};

class CFileException : public CException {
public:
    enum Cause {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    CFileException(Cause cause, int nOsError, CString strFileName);

    CString GetErrorMessage() const override;
    // The cause that an errno value stands for.
    static Cause OsErrorToCause(int nOsError);

    Cause m_cause;
    // The errno value behind the failure, 0 when there is none.
    int m_lOsError;
    CString m_strFileName;
};

class CMemoryException : public CException {
public:
    CString GetErrorMessage() const override;
};

// Throws a file exception about the named file; nOsError is the errno value behind it, or 0.
[[noreturn]] void AfxThrowFileException(CFileException::Cause cause, int nOsError,
                                        const CString& strFileName);
[[noreturn]] void AfxThrowMemoryException();
