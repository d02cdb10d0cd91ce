// An in-memory file reached by a path, as the program reaches a file the user chose: what a
// fuzz target hands the reader. One thread (the fuzzer's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

class CMemoryFile {
public:
    explicit CMemoryFile(const char* pszName) : m_fd(::memfd_create(pszName, MFD_CLOEXEC)) {
        if (m_fd < 0)
            std::abort();
        m_strPath = "/proc/self/fd/" + std::to_string(m_fd);
    }
    // Cut to size after the write, so that the pages the last input had are used again.
    void Fill(const std::uint8_t* pData, std::size_t nSize) {
        if ((nSize > 0 && ::pwrite(m_fd, pData, nSize, 0) != static_cast<ssize_t>(nSize)) ||
            ::ftruncate(m_fd, static_cast<off_t>(nSize)) != 0)
            std::abort();
    }
    const std::string& Path() const { return m_strPath; }

private:
    int m_fd;
    std::string m_strPath;
};
