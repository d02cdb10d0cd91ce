// How a test prints a MIDI message when an expectation fails: its bytes in hex, the status first
// ("90 3C 48"), as many as the message has.
#pragma once

#include "platform/system/MidiMessage.h"

#include <cstdint>
#include <cstdio>
#include <ostream>

inline void PrintTo(const MidiMessage& message, std::ostream* pOut) {
    const auto bytes = message.Bytes();
    const std::size_t nLength = message.Length() == 0 ? 1 : message.Length();
    for (std::size_t i = 0; i < nLength; ++i) {
        char szByte[4];
        std::snprintf(szByte, sizeof szByte, "%02X", bytes[i]);
        *pOut << (i == 0 ? "" : " ") << szByte;
    }
}

// A message from its three bytes in one number, the status lowest, as a test's table writes it.
constexpr MidiMessage Packed(std::uint32_t nPacked) {
    return MidiMessage::FromPacked(nPacked);
}
