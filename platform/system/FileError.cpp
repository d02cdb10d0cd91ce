/*
 * Turns an errno value and a file name into a file error, sorting the many errno values into the
 * few causes callers tell apart, while the message keeps the system's own wording.
 */
#include "platform/system/FileError.h"

#include "platform/system/TextFormat.h"

#include <cerrno>
#include <cstring>

namespace {

std::string TextOf(CFileError::ECause cause, int nOsError, const std::string& strFileName) {
    if (nOsError != 0)
        return FormatText("%s: %s", strFileName.c_str(), std::strerror(nOsError));
    // With no errno to describe, the cause's number stands in: DiskFull on "a.mid" reads "a.mid:
    // file error 13".
    return FormatText("%s: file error %d", strFileName.c_str(), static_cast<int>(cause));
}

} // namespace

// The base is initialised before the members, so the text is built from strFileName before the
// move takes its contents.
CFileError::CFileError(ECause cause, int nOsError, std::string strFileName)
    : CSystemError(TextOf(cause, nOsError, strFileName)), m_cause(cause), m_nOsError(nOsError),
      m_strFileName(std::move(strFileName)) {}

CFileError CFileError::FromOsError(int nOsError, std::string strFileName) {
    return CFileError(CauseOfOsError(nOsError), nOsError, std::move(strFileName));
}

CFileError::ECause CFileError::CauseOfOsError(int nOsError) {
    switch (nOsError) {
    case 0:
        return ECause::None;
    case ENOENT:
        return ECause::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return ECause::BadPath;
    case EMFILE:
    case ENFILE:
        return ECause::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
        return ECause::AccessDenied;
    // What flock with LOCK_NB reports when another holds a conflicting lock.
    case EWOULDBLOCK:
        return ECause::SharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ECause::DiskFull;
    case ESPIPE:
        return ECause::BadSeek;
    case EIO:
        return ECause::HardIO;
    default:
        return ECause::Generic;
    }
}
