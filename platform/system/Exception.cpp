/*
 * Builds a failure's text only when asked for it, and sorts errno values into the coarser file
 * causes.
 */
#include "platform/system/Exception.h"

#include <cerrno>
#include <cstring>

const char* CException::what() const noexcept {
    try {
        // Kept in the object so that the returned pointer outlives this call; another what() on
        // the same object may invalidate it.
        m_strWhat = GetErrorMessage().str();
    } catch (...) {
        // Building the text may itself throw, which would end the program if it left a noexcept
        // function.
        return "CException";
    }
    return m_strWhat.c_str();
}

CFileException::CFileException(Cause cause, int nOsError, CString strFileName)
    : m_cause(cause), m_lOsError(nOsError), m_strFileName(std::move(strFileName)) {}

CString CFileException::GetErrorMessage() const {
    CString str;
    // The errno text wins over the cause: endOfFile without an errno on "a.mid" gives "a.mid: file
    // error 14".
    if (m_lOsError != 0)
        str.Format("%s: %s", m_strFileName.c_str(), std::strerror(m_lOsError));
    else
        str.Format("%s: file error %d", m_strFileName.c_str(), static_cast<int>(m_cause));
    return str;
}

CFileException::Cause CFileException::OsErrorToCause(int nOsError) {
    switch (nOsError) {
    case 0:
        return none;
    case ENOENT:
        return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return badPath;
    case EMFILE:
    case ENFILE:
        return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
        return accessDenied;
    // flock with LOCK_NB gives this when another open holds a conflicting lock.
    case EWOULDBLOCK:
        return sharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return diskFull;
    case ESPIPE:
        return badSeek;
    case EIO:
        return hardIO;
    default:
        return genericException;
    }
}

CString CMemoryException::GetErrorMessage() const {
    return "Out of memory.";
}

void AfxThrowFileException(CFileException::Cause cause, int nOsError, const CString& strFileName) {
    throw CFileException(cause, nOsError, strFileName);
}

void AfxThrowMemoryException() {
    throw CMemoryException();
}
