/*
 * Chooses between the song file and the Standard MIDI File code and hands the work on, keeping no
 * state. Reading goes by content first: TypeToRead asks TypeOfContent, falls back on TypeOfName,
 * and Open passes the path to the reader chosen. Saving takes the type from the caller and does
 * not check the path's extension against it. LeftOutMessage turns what a read noted in the song
 * into text.
 */
#include "file/BankFile.h"

#include "file/SmfFile.h"
#include "file/SongFile.h"
#include "platform/system/DiskFile.h"
#include "platform/system/SystemError.h"
#include "platform/system/TextFormat.h"

#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr const char* kSongDotExtension = ".Vortiplex";
constexpr std::array<const char*, 2> kSmfDotExtensions{".mid", ".midi"};
// Takes the bank's size, then the count; the singular below takes the size alone, so each text
// needs its own FormatText call.
constexpr const char* kLoopsLeftOutText =
    "The file holds more tracks of notes than the bank's %d loops: the last %d were left out.";
constexpr const char* kLoopLeftOutText =
    "The file holds more tracks of notes than the bank's %d loops: the last one was left out.";
constexpr const char* kNotesLeftOutText =
    "%d notes starting after bar %d were left out: a loop is at most that long.";
constexpr const char* kNoteLeftOutText =
    "1 note starting after bar %d was left out: a loop is at most that long.";
constexpr const char* kTrailerDamagedText =
    "Some loops' own channels and programs could not be read: those loops play on the song's "
    "channel with the song's program.";
// Enough of a file to tell its type: a song file's magic is the longer.
constexpr std::size_t kHeadBytes = 16;

// A paragraph more of a message, after an empty line when there is one already.
void AddParagraph(std::string& strMessage, const std::string& strParagraph) {
    // The parentheses matter: without them the line breaks alone would be joined to the paragraph,
    // and a first paragraph would come out empty.
    strMessage += (strMessage.empty() ? "" : "\n\n") + strParagraph;
}

} // namespace

std::optional<EBankFileType> CBankFile::TypeOfContent(const std::string& strPath) {
    std::array<std::uint8_t, kHeadBytes> head{};
    std::size_t nRead = 0;
    try {
        CDiskFile file(strPath, EFileMode::Read);
        nRead = file.Read(head.data(), kHeadBytes);
    } catch (const CSystemError&) {
        // A file that cannot be opened or read has no type here; Open then tries it again through
        // the chosen reader, whose own failure reaches the caller.
        return std::nullopt;
    }
    // Only the bytes read count: a file of 3 bytes gives a span of 3, which HasSmfHeader turns
    // down as shorter than its 4-byte id.
    const std::span<const std::uint8_t> first(head.data(), nRead);
    if (CSmfFile::HasSmfHeader(first))
        return EBankFileType::Smf;
    if (CSongFile::HasSongHeader(first))
        return EBankFileType::Song;
    return std::nullopt;
}

std::optional<EBankFileType> CBankFile::TypeOfName(const std::string& strPath) {
    if (EndsWithNoCase(strPath, kSongDotExtension))
        return EBankFileType::Song;
    for (const char* pszExtension : kSmfDotExtensions) {
        if (EndsWithNoCase(strPath, pszExtension))
            return EBankFileType::Smf;
    }
    return std::nullopt;
}

EBankFileType CBankFile::TypeToRead(const std::string& strPath) {
    if (const std::optional<EBankFileType> type = TypeOfContent(strPath))
        return *type;
    // The content told nothing: "take.midi" is read as an SMF, "take.txt" or a name without an
    // extension as a song file.
    return TypeOfName(strPath) == EBankFileType::Smf ? EBankFileType::Smf : EBankFileType::Song;
}

CSong CBankFile::Open(const std::string& strPath) {
    if (TypeToRead(strPath) == EBankFileType::Smf)
        return CSmfFile::Open(strPath);
    return CSongFile::Open(strPath);
}

void CBankFile::Save(const std::string& strPath, EBankFileType type, const CSong& song) {
    Save(strPath, type, song.m_nTempo, song.m_nOutChannel, song.m_nProgram, song.Loops());
}

void CBankFile::Save(const std::string& strPath, EBankFileType type, int nTempo, int nOutChannel,
                     int nProgram, std::span<CLoop* const> loops) {
    if (type == EBankFileType::Smf)
        CSmfFile::Save(strPath, nTempo, nOutChannel, nProgram, loops);
    else
        CSongFile::Save(strPath, nTempo, nOutChannel, nProgram, loops);
}

std::string CBankFile::LeftOutMessage(const CSong& song) {
    std::string strMessage;
    if (song.m_nLoopsLeftOut == 1)
        strMessage = FormatText(kLoopLeftOutText, kMaxLoops);
    else if (song.m_nLoopsLeftOut > 1)
        strMessage = FormatText(kLoopsLeftOutText, kMaxLoops, song.m_nLoopsLeftOut);
    // With 3 loops and 1 note left out, the message is the plural loops text, an empty line, then
    // the singular note text.
    if (song.m_nNotesLeftOut > 0) {
        const std::string strNotes =
            song.m_nNotesLeftOut == 1
                ? FormatText(kNoteLeftOutText, CSmfFile::kMaxBars)
                : FormatText(kNotesLeftOutText, song.m_nNotesLeftOut, CSmfFile::kMaxBars);
        AddParagraph(strMessage, strNotes);
    }
    if (song.m_bTrailerDamaged)
        AddParagraph(strMessage, kTrailerDamagedText);
    return strMessage;
}

std::string CBankFile::FixExtension(const std::string& strPath) {
    return TypeOfName(strPath) == EBankFileType::Smf ? strPath : CSongFile::FixExtension(strPath);
}
