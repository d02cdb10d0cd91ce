/*
 * Reads and writes raw bytes and 32-bit ints, the ints put together by shifts so that the file's
 * byte order does not depend on the machine's.
 */
#include "core/RecordFields.h"

#include "core/InvalidFileError.h"

#include <array>
#include <cstdint>

void ReadExactly(CDiskFile& file, void* pBuffer, std::size_t nCount) {
    if (file.Read(pBuffer, nCount) != nCount)
        throw CInvalidFileError();
}

int ReadInt32(CDiskFile& file) {
    std::array<std::uint8_t, 4> bytes{};
    ReadExactly(file, bytes.data(), bytes.size());
    // Each byte is widened to unsigned first: one of 0x80 or more shifted by 24 would not fit a
    // signed int. Four bytes of 0xFF give -1.
    return static_cast<int>(
        static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
        static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
}

void WriteInt32(CDiskFile& file, int n) {
    const auto u = static_cast<std::uint32_t>(n);
    const std::array<std::uint8_t, 4> bytes{
        static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
        static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
    file.Write(bytes.data(), bytes.size());
}
