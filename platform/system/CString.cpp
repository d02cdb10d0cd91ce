/*
 * Searches, cuts, formats and compares the bytes held in m_str. Positions and lengths are ints
 * counted in bytes.
 */
#include "platform/system/CString.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>

int CString::ReverseFind(char ch) const {
    const auto pos = m_str.rfind(ch);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(char ch) const {
    const auto pos = m_str.find(ch);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

// Out-of-range counts are clamped: of "abc", -1 gives an empty string and 10 gives all of it.
CString CString::Left(int nCount) const {
    return m_str.substr(0, static_cast<std::size_t>(std::clamp(nCount, 0, GetLength())));
}

CString CString::Right(int nCount) const {
    const int n = std::clamp(nCount, 0, GetLength());
    return m_str.substr(static_cast<std::size_t>(GetLength() - n));
}

// Formats twice, first to measure and then to write; the measuring pass uses up its argument list,
// hence the copy. Arguments must not point into this string, which is overwritten in between.
void CString::Format(const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    va_list copy;
    va_copy(copy, args);
    const int nLength = std::vsnprintf(nullptr, 0, pszFormat, copy);
    va_end(copy);
    if (nLength < 0) {
        m_str.clear();
    } else {
        // One byte more for the terminator, cut off again below.
        m_str.assign(static_cast<std::size_t>(nLength) + 1, '\0');
        std::vsnprintf(m_str.data(), m_str.size(), pszFormat, args);
        m_str.resize(static_cast<std::size_t>(nLength));
    }
    va_end(args);
}

int CString::CompareNoCase(const CString& other) const {
    const std::size_t n = std::min(m_str.size(), other.m_str.size());
    for (std::size_t i = 0; i < n; ++i) {
        // tolower is undefined for negative values other than EOF, hence the cast.
        const int a = std::tolower(static_cast<unsigned char>(m_str[i]));
        const int b = std::tolower(static_cast<unsigned char>(other.m_str[i]));
        if (a != b)
            return a - b;
    }
    // With a common prefix the shorter sorts first: "ab" against "ABCD" gives -2.
    return static_cast<int>(m_str.size()) - static_cast<int>(other.m_str.size());
}
