// The error raised when the content of a song file is not one the reader can take: a wrong
// magic, a header or loop record cut short, a loop count or bar count out of range. It carries
// the text the user is shown. Apart from CSystemError: the file itself was read without fault.
#pragma once

#include <stdexcept>

constexpr const char* kInvalidFileText =
    "The file isn't a valid Vortiplex 1.0 format file. It may have been corrupted in some way.";

class CInvalidFileError : public std::runtime_error {
public:
    CInvalidFileError() : std::runtime_error(kInvalidFileText) {}
    // For a file of another type the program reads, with that type's own text.
    explicit CInvalidFileError(const char* pszText) : std::runtime_error(pszText) {}
};
