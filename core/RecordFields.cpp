/*
 * Integers are assembled and split by shifts, so the stored bytes do not depend on the machine's
 * own byte order.
 */
#include "core/RecordFields.h"

#include "core/InvalidFileError.h"

#include <array>
#include <cstdint>

void ReadExactly(CFile& file, void* pBuffer, UINT nCount) {
    if (file.Read(pBuffer, nCount) != nCount)
        throw CInvalidFileError();
}

int ReadInt32(CFile& file) {
    std::array<BYTE, 4> bytes{};
    ReadExactly(file, bytes.data(), static_cast<UINT>(bytes.size()));
    // Widened to unsigned first: as an int, a top byte of 0x80 or more would be shifted into the
    // sign bit.
    return static_cast<int>(
        static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
        static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
}

void WriteInt32(CFile& file, int n) {
    // For example, -2 becomes 0xFFFFFFFE and goes out as FE FF FF FF.
    const auto u = static_cast<std::uint32_t>(n);
    const std::array<BYTE, 4> bytes{static_cast<BYTE>(u), static_cast<BYTE>(u >> 8),
                                    static_cast<BYTE>(u >> 16), static_cast<BYTE>(u >> 24)};
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}
