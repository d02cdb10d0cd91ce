// The string type the sequencer's code passes around: bytes over std::string, with the few
// operations its callers use. No Qt here, so the model can use it.
#pragma once

#include <string>

class CString {
public:
    CString() = default;
    CString(const char* psz) : m_str(psz ? psz : "") {}
    CString(std::string str) : m_str(std::move(str)) {}

    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    // Index of the last occurrence of ch, or -1.
    int ReverseFind(char ch) const;
    int Find(char ch) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    // printf-style formatting into this string.
    void Format(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    // Case-insensitive comparison of ASCII letters: <0, 0 or >0.
    int CompareNoCase(const CString& other) const;
    // Loads a string of the program's string table; false when there is no such string.
    bool LoadString(unsigned nID);

    const char* c_str() const { return m_str.c_str(); }
    operator const char*() const { return m_str.c_str(); }
    const std::string& str() const { return m_str; }

    CString& operator+=(const CString& other) {
        m_str += other.m_str;
        return *this;
    }
    friend CString operator+(CString a, const CString& b) { return a += b; }
    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }

private:
    std::string m_str;
};
