/*
 * Turns a song into bytes and back through a CDiskFile. Open and Save deal with paths and hand the
 * open file to Read and Write, which handle the fields strictly in file order, so the two must
 * change together. SongBytes repeats the same layout as arithmetic and has to follow any change
 * too. No state is kept between calls.
 */
#include "file/SongFile.h"

#include "core/InvalidFileError.h"
#include "core/RecordFields.h"
#include "file/SongTrailer.h"
#include "platform/system/DiskFile.h"
#include "platform/system/OutOfMemoryError.h"
#include "platform/system/TextFormat.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>

namespace {

// The 14 characters and the zero byte after them.
constexpr std::array<char, 15> kMagic{'B', 'r', 'a', 'n', 'n', 'i', 's', 'a',
                                      'r', ' ', '1', '.', '0', '-', '\0'};
constexpr const char* kDotExtension = ".Vortiplex";

void ReadMagic(CDiskFile& file) {
    std::array<char, kMagic.size()> magic{};
    ReadExactly(file, magic.data(), magic.size());
    if (magic != kMagic)
        throw CInvalidFileError();
}

// Refused rather than clamped, unlike the settings: the count fixes how many records follow, so a
// changed one would misplace the trailer. The check also keeps a negative count from becoming a
// huge reserve.
int ReadLoopCount(CDiskFile& file) {
    const int nLoops = ReadInt32(file);
    if (nLoops < 1 || nLoops > kMaxLoops)
        throw CInvalidFileError();
    return nLoops;
}

std::unique_ptr<CLoop> MakeLoopToLoad() {
    // A named local, so that it lives until the loop's constructor has finished; a temporary would
    // be gone before.
    const CLoop::CMadeForLoad madeForLoad;
    return std::make_unique<CLoop>();
}

CSong ReadSong(CDiskFile& file) {
    ReadMagic(file);
    CSong song;
    song.m_nTempo = std::clamp(ReadInt32(file), kMinTempo, kMaxTempo);
    song.m_nOutChannel =
        std::clamp(ReadInt32(file), CSongFile::kMinChannel, CSongFile::kMaxChannel);
    song.m_nProgram = std::clamp(ReadInt32(file), 0, CSongFile::kMaxProgram);
    const int nLoops = ReadLoopCount(file);
    song.m_apLoops.reserve(static_cast<std::size_t>(nLoops));
    for (int i = 0; i < nLoops; ++i) {
        std::unique_ptr<CLoop> pLoop = MakeLoopToLoad();
        pLoop->Load(file);
        song.m_apLoops.push_back(std::move(pLoop));
    }
    // Comes after the loops, both because the trailer follows their records and because it is
    // applied to the song they are in.
    CSongTrailer::Read(file, song);
    return song;
}

// Bytes of the file Write makes: the header, every loop's record and the trailer.
std::uint64_t SongBytes(int nOutChannel, int nProgram, std::span<CLoop* const> loops) {
    std::uint64_t nBytes = kMagic.size() + 4 * sizeof(std::int32_t) +
                           CSongTrailer::Bytes(nOutChannel, nProgram, loops);
    // Each record is a 32-bit number and kNotes rows of StepCount cells; the casts make the
    // product 64-bit before it can overflow an int.
    for (const CLoop* pLoop : loops)
        nBytes += sizeof(std::int32_t) + static_cast<std::uint64_t>(kNotes) *
                                             static_cast<std::uint64_t>(pLoop->StepCount()) *
                                             sizeof(CELL);
    return nBytes;
}

bool IsPathSeparator(char ch) {
    return ch == '/' || ch == '\\';
}

} // namespace

bool CSongFile::HasSongHeader(std::span<const std::uint8_t> first) {
    return first.size() >= kMagic.size() &&
           std::equal(kMagic.begin(), kMagic.end(), first.begin(),
                      [](char ch, std::uint8_t b) { return static_cast<std::uint8_t>(ch) == b; });
}

CSong CSongFile::Read(CDiskFile& file) {
    try {
        return ReadSong(file);
    } catch (const std::bad_alloc&) {
        throw COutOfMemoryError();
    }
}

// Needs 1 to kMaxLoops loops, as ReadLoopCount refuses any other count.
void CSongFile::Write(CDiskFile& file, int nTempo, int nOutChannel, int nProgram,
                      std::span<CLoop* const> loops) {
    file.ExpectToWrite(SongBytes(nOutChannel, nProgram, loops));
    file.Write(kMagic.data(), kMagic.size());
    WriteInt32(file, nTempo);
    WriteInt32(file, nOutChannel);
    WriteInt32(file, nProgram);
    WriteInt32(file, static_cast<int>(loops.size()));
    for (const CLoop* pLoop : loops)
        pLoop->Save(file);
    CSongTrailer::Write(file, nOutChannel, nProgram, loops);
}

CSong CSongFile::Open(const std::string& strPath) {
    CDiskFile file(strPath, EFileMode::Read | EFileMode::ShareDenyWrite);
    return Read(file);
}

void CSongFile::Save(const std::string& strPath, int nTempo, int nOutChannel, int nProgram,
                     std::span<CLoop* const> loops) {
    CDiskFile file = CDiskFile::CreateReplacement(CDiskFile::GetFinalPath(strPath));
    Write(file, nTempo, nOutChannel, nProgram, loops);
    // Reached only if Write did not throw, so a partly written replacement is never committed.
    file.CommitReplacement();
}

std::string CSongFile::FixExtension(const std::string& strPath) {
    if (EndsWithNoCase(strPath, kDotExtension))
        return strPath;
    // The reverse search's base() is the position just after the last separator, or the start of
    // the path without one. For "songs.old/tune" the name starts at 10 and the last dot is at 5,
    // so ".Vortiplex" is appended; for "a/tune.mid" they are 2 and 6, giving "a/tune.Vortiplex".
    const auto itName = std::find_if(strPath.rbegin(), strPath.rend(), IsPathSeparator).base();
    const auto nNameStart = static_cast<std::size_t>(itName - strPath.begin());
    const std::size_t nDot = strPath.rfind('.');
    const bool bHasExtension = nDot != std::string::npos && nDot >= nNameStart;
    return (bHasExtension ? strPath.substr(0, nDot) : strPath) + kDotExtension;
}
