// Texts made from a printf-style format, and the comparison of file names' endings.
//
// Any thread.
#pragma once

#include <string>
#include <string_view>

std::string FormatText(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
// Whether text ends in end, ASCII letters compared without case.
bool EndsWithNoCase(std::string_view text, std::string_view end);
