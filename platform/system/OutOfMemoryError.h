// Memory that a command asked for could not be had. Wherever the program allocates on behalf of
// a command that reports failures, running out arrives as this, never as std::bad_alloc.
//
// Any thread.
#pragma once

#include "platform/system/SystemError.h"

constexpr const char* kOutOfMemoryText = "Out of memory.";

class COutOfMemoryError : public CSystemError {
public:
    COutOfMemoryError() : CSystemError(kOutOfMemoryText) {}
};
