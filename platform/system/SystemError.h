// The failures of the system that a command meets while it works on a file: the file's own
// (CFileError) and memory running out (COutOfMemoryError). The command that started the work
// catches them by this base and reports them; what() is the text a report shows. Apart from
// CInvalidFileError, where the file was read without fault and its content is refused.
//
// Any thread; an error object is used only by the thread that caught it.
#pragma once

#include <stdexcept>
#include <string>

class CSystemError : public std::runtime_error {
protected:
    explicit CSystemError(const std::string& strText) : std::runtime_error(strText) {}
};
