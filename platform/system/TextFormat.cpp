/*
 * Formats by measuring first and then writing into a string of that size, and matches endings on a
 * text's last bytes.
 */
#include "platform/system/TextFormat.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>

std::string FormatText(const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    va_list copy;
    // Measuring uses up the list it reads, so it gets a copy and args stays fresh for the writing
    // pass.
    va_copy(copy, args);
    const int nLength = std::vsnprintf(nullptr, 0, pszFormat, copy);
    va_end(copy);
    std::string strText;
    // An empty result (0) or a formatting error (negative) returns an empty string.
    if (nLength > 0) {
        // One more for the zero byte vsnprintf writes, cut off again after.
        strText.assign(static_cast<std::size_t>(nLength) + 1, '\0');
        std::vsnprintf(strText.data(), strText.size(), pszFormat, args);
        strText.resize(static_cast<std::size_t>(nLength));
    }
    va_end(args);
    return strText;
}

bool EndsWithNoCase(std::string_view text, std::string_view end) {
    // Tested first, since a longer ending would start before the text; an empty ending always
    // matches.
    return text.size() >= end.size() &&
           std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char a, char b) {
                          // Without the cast, a negative char would be undefined behaviour in
                          // tolower.
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}
