/*
 * Builds the block of bytes that follows a song's loop records, and applies such a block to loops
 * already loaded. Writing goes from IsNeeded through TrailerBytes to a single file write, while
 * Bytes predicts the same size without building anything. Reading narrows step by step:
 * ReadTrailer checks the head, ReadBlocks splits the rest by length, and ReadChannelsAndPrograms
 * sets the loops. Failures travel back as false and end as one flag on the song, with values
 * already applied left in place.
 */
#include "file/SongTrailer.h"

#include "core/Loop.h"
#include "platform/system/DiskFile.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

namespace {

using Tag = std::array<char, 4>;

constexpr Tag kMagic{'V', 'X', 'T', 'R'};
constexpr Tag kChannelsAndPrograms{'C', 'H', 'P', 'R'};
constexpr int kVersion = 1;
constexpr std::size_t kIntBytes = 4;
constexpr std::size_t kHeadBytes = kMagic.size() + 2 * kIntBytes; // magic, version, length
constexpr std::size_t kBlockHeadBytes = sizeof(Tag) + kIntBytes;  // tag, length
constexpr std::size_t kEntryBytes = 2 * kIntBytes;                // channel, program
constexpr std::size_t kChannelsHeadBytes = 2 * kIntBytes;         // count, entry bytes

// The trailer's bytes, built whole before they are written.
class CBytesOut {
public:
    void Put(const Tag& tag) {
        for (const char ch : tag)
            m_bytes.push_back(static_cast<std::uint8_t>(ch));
    }
    // Low byte first, whatever the machine's own order. Shifting the unsigned form keeps negatives
    // exact: -1 becomes four bytes of 0xFF.
    void Put(int n) {
        const auto u = static_cast<std::uint32_t>(n);
        for (std::size_t i = 0; i < kIntBytes; ++i)
            m_bytes.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Reads a trailer's bytes in order; nothing past their end.
class CBytesIn {
public:
    explicit CBytesIn(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t Left() const { return m_bytes.size() - m_nAt; }
    std::optional<Tag> TakeTag() {
        if (Left() < sizeof(Tag))
            return std::nullopt;
        Tag tag{};
        std::memcpy(tag.data(), m_bytes.data() + m_nAt, tag.size());
        m_nAt += tag.size();
        return tag;
    }
    // With fewer than four bytes left it gives nothing and the position stays put. The sum is
    // built unsigned so that a top byte of 0x80 or more can be shifted in, and the last cast
    // brings the sign back.
    std::optional<int> TakeInt() {
        if (Left() < kIntBytes)
            return std::nullopt;
        std::uint32_t u = 0;
        for (std::size_t i = 0; i < kIntBytes; ++i)
            u |= static_cast<std::uint32_t>(m_bytes[m_nAt + i]) << (8 * i);
        m_nAt += kIntBytes;
        return static_cast<int>(u);
    }
    // The next nCount bytes as bytes of their own.
    CBytesIn Take(std::size_t nCount) {
        // The caller must have checked nCount against Left(), since subspan does no check of its
        // own.
        const CBytesIn taken(m_bytes.subspan(m_nAt, nCount));
        m_nAt += nCount;
        return taken;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_nAt = 0;
};

std::vector<std::uint8_t> TrailerBytes(std::span<CLoop* const> loops) {
    // Both lengths come before the data they measure, so they are worked out first. Two loops give
    // a block of 8 + 2 * 8 = 24 bytes and a trailer length of 8 + 24 = 32.
    const auto nBlockBytes = static_cast<int>(kChannelsHeadBytes + loops.size() * kEntryBytes);
    CBytesOut trailer;
    trailer.Put(kMagic);
    trailer.Put(kVersion);
    trailer.Put(static_cast<int>(kBlockHeadBytes) + nBlockBytes);
    trailer.Put(kChannelsAndPrograms);
    trailer.Put(nBlockBytes);
    trailer.Put(static_cast<int>(loops.size()));
    trailer.Put(static_cast<int>(kEntryBytes));
    // Entries carry no loop number; their order alone ties them to the loops, so it must match the
    // order of the records.
    for (const CLoop* pLoop : loops) {
        trailer.Put(pLoop->Channel());
        trailer.Put(pLoop->Program());
    }
    return trailer.Bytes();
}

bool IsChannel(int n) {
    return n == CLoop::kSongChannel || (n >= 1 && n <= kMidiChannels);
}

bool IsProgram(int n) {
    return n == CLoop::kSongProgram || (n >= 0 && n <= kMaxProgram);
}

// The channels and programs block into the loops; false when any of it could not be taken.
bool ReadChannelsAndPrograms(CBytesIn block, CSong& song) {
    const std::optional<int> nCount = block.TakeInt();
    const std::optional<int> nEntryBytes = block.TakeInt();
    // The exact size match is what lets the loop below take entries without further checks. Three
    // loops with 12-byte entries need exactly 36 bytes here.
    if (!nCount || !nEntryBytes || *nCount != static_cast<int>(song.m_apLoops.size()) ||
        *nEntryBytes < static_cast<int>(kEntryBytes) ||
        block.Left() != static_cast<std::size_t>(*nCount) * static_cast<std::size_t>(*nEntryBytes))
        return false;
    bool bWhole = true;
    for (const auto& pLoop : song.m_apLoops) {
        // Takes the whole entry, so fields beyond the first two are skipped and the next entry
        // starts in the right place.
        CBytesIn entry = block.Take(static_cast<std::size_t>(*nEntryBytes));
        const int nChannel = *entry.TakeInt();
        const int nProgram = *entry.TakeInt();
        // Channel and program are set together or not at all; a bad entry leaves its loop as it
        // was and the following ones are still read.
        if (IsChannel(nChannel) && IsProgram(nProgram))
            pLoop->SetChannelAndProgram(nChannel, nProgram);
        else
            bWhole = false;
    }
    return bWhole;
}

// The blocks, as far as they are whole; false when any of them was not.
bool ReadBlocks(CBytesIn blocks, CSong& song) {
    bool bWhole = true;
    while (blocks.Left() > 0) {
        const std::optional<Tag> tag = blocks.TakeTag();
        const std::optional<int> nBytes = blocks.TakeInt();
        // Without a believable length the start of the next block is unknown, so reading stops
        // here. The sign is tested before the cast, which would turn a negative length into a huge
        // one.
        if (!tag || !nBytes || *nBytes < 0 || static_cast<std::size_t>(*nBytes) > blocks.Left())
            return false;
        const CBytesIn block = blocks.Take(static_cast<std::size_t>(*nBytes));
        // A bad block does not end the loop, because its length still leads to the next one. If
        // the tag occurs twice, the later block's entries overwrite the earlier ones.
        if (*tag == kChannelsAndPrograms && !ReadChannelsAndPrograms(block, song))
            bWhole = false;
    }
    return bWhole;
}

// Bytes of the file after the position.
std::uint64_t BytesLeft(const CDiskFile& file) {
    const std::uint64_t nLength = file.GetLength();
    const std::uint64_t nPos = file.GetPosition();
    // The subtraction is unsigned and would wrap if the position were past the end.
    return nLength > nPos ? nLength - nPos : 0;
}

// The trailer into the song; false when what follows the records is not a whole trailer.
bool ReadTrailer(CDiskFile& file, CSong& song) {
    // Measured before any read moves the position; the last comparison needs this figure.
    const std::uint64_t nLeft = BytesLeft(file);
    if (nLeft < kHeadBytes)
        return false;
    std::array<std::uint8_t, kHeadBytes> head{};
    if (file.Read(head.data(), kHeadBytes) != kHeadBytes)
        return false;
    CBytesIn headIn(head);
    const std::optional<Tag> magic = headIn.TakeTag();
    const std::optional<int> nVersion = headIn.TakeInt();
    const std::optional<int> nBytes = headIn.TakeInt();
    // The head holds exactly 12 bytes, so both integers are present. Higher versions are let
    // through, and the length is capped before it decides an allocation.
    if (magic != kMagic || *nVersion < kVersion || *nBytes < 0 ||
        static_cast<std::uint32_t>(*nBytes) > CSongTrailer::kMaxBytes)
        return false;
    // Cut short: what is there is read.
    const std::uint64_t nThere =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(*nBytes), nLeft - kHeadBytes);
    // Sized by what the file holds, not by what the head claims. If the head says 32 and 20 bytes
    // follow, 20 are read; a 24-byte block then finds only 12 after its own head and is refused.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(nThere));
    const auto nRead = file.Read(bytes.data(), bytes.size());
    bytes.resize(nRead);
    // Run before the lengths are compared, so whole blocks reach the loops even when the trailer
    // is then reported as damaged.
    const bool bBlocksWhole = ReadBlocks(CBytesIn(bytes), song);
    // Anything after the trailer is not the file's.
    return bBlocksWhole && nRead == static_cast<std::uint64_t>(*nBytes) &&
           nLeft == kHeadBytes + static_cast<std::uint64_t>(*nBytes);
}

} // namespace

bool CSongTrailer::IsNeeded(int nOutChannel, int nProgram, std::span<CLoop* const> loops) {
    return std::any_of(loops.begin(), loops.end(), [&](const CLoop* pLoop) {
        return !pLoop->PlaysAsSong(nOutChannel, nProgram);
    });
}

// Must agree with what Write puts out: two loops, one of them on its own channel, give 12 + 8 + 8
// + 16 = 44.
std::uint64_t CSongTrailer::Bytes(int nOutChannel, int nProgram, std::span<CLoop* const> loops) {
    if (!IsNeeded(nOutChannel, nProgram, loops))
        return 0;
    return kHeadBytes + kBlockHeadBytes + kChannelsHeadBytes + loops.size() * kEntryBytes;
}

void CSongTrailer::Write(CDiskFile& file, int nOutChannel, int nProgram,
                         std::span<CLoop* const> loops) {
    if (!IsNeeded(nOutChannel, nProgram, loops))
        return;
    const std::vector<std::uint8_t> bytes = TrailerBytes(loops);
    file.Write(bytes.data(), bytes.size());
}

void CSongTrailer::Read(CDiskFile& file, CSong& song) {
    // A file that ends with its records is complete, so the flag is left alone.
    if (BytesLeft(file) == 0)
        return;
    if (!ReadTrailer(file, song))
        song.m_bTrailerDamaged = true;
}
