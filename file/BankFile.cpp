#include "file/BankFile.h"

#include "file/SmfFile.h"
#include "file/SongFile.h"
#include "platform/system/Exception.h"
#include "platform/system/File.h"

#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr const char* kSongDotExtension = ".Vortiplex";
constexpr std::array<const char*, 2> kSmfDotExtensions{".mid", ".midi"};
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
constexpr std::uint32_t kHeadBytes = 16;

bool EndsWithNoCase(const CString& strPath, const char* pszEnd) {
    const CString strEnd(pszEnd);
    return strPath.Right(strEnd.GetLength()).CompareNoCase(strEnd) == 0;
}

} // namespace

std::optional<EBankFileType> CBankFile::TypeOfContent(const CString& strPath) {
    std::array<std::uint8_t, kHeadBytes> head{};
    std::uint32_t nRead = 0;
    try {
        CFile file(strPath, CFile::modeRead);
        nRead = file.Read(head.data(), kHeadBytes);
    } catch (const CException&) {
        return std::nullopt;
    }
    const std::span<const std::uint8_t> first(head.data(), nRead);
    if (CSmfFile::HasSmfHeader(first))
        return EBankFileType::Smf;
    if (CSongFile::HasSongHeader(first))
        return EBankFileType::Song;
    return std::nullopt;
}

std::optional<EBankFileType> CBankFile::TypeOfName(const CString& strPath) {
    if (EndsWithNoCase(strPath, kSongDotExtension))
        return EBankFileType::Song;
    for (const char* pszExtension : kSmfDotExtensions) {
        if (EndsWithNoCase(strPath, pszExtension))
            return EBankFileType::Smf;
    }
    return std::nullopt;
}

EBankFileType CBankFile::TypeToRead(const CString& strPath) {
    if (const std::optional<EBankFileType> type = TypeOfContent(strPath))
        return *type;
    return TypeOfName(strPath) == EBankFileType::Smf ? EBankFileType::Smf : EBankFileType::Song;
}

CSong CBankFile::Open(const CString& strPath) {
    if (TypeToRead(strPath) == EBankFileType::Smf)
        return CSmfFile::Open(strPath);
    return CSongFile::Open(strPath);
}

void CBankFile::Save(const CString& strPath, EBankFileType type, const CSong& song) {
    Save(strPath, type, song.m_nTempo, song.m_nOutChannel, song.m_nProgram, song.Loops());
}

void CBankFile::Save(const CString& strPath, EBankFileType type, int nTempo, int nOutChannel,
                     int nProgram, std::span<CLoop* const> loops) {
    if (type == EBankFileType::Smf)
        CSmfFile::Save(strPath, nTempo, nOutChannel, nProgram, loops);
    else
        CSongFile::Save(strPath, nTempo, nOutChannel, nProgram, loops);
}

CString CBankFile::LeftOutMessage(const CSong& song) {
    CString strMessage;
    if (song.m_nLoopsLeftOut == 1)
        strMessage.Format(kLoopLeftOutText, kMaxLoops);
    else if (song.m_nLoopsLeftOut > 1)
        strMessage.Format(kLoopsLeftOutText, kMaxLoops, song.m_nLoopsLeftOut);
    if (song.m_nNotesLeftOut > 0) {
        CString strNotes;
        if (song.m_nNotesLeftOut == 1)
            strNotes.Format(kNoteLeftOutText, CSmfFile::kMaxBars);
        else
            strNotes.Format(kNotesLeftOutText, song.m_nNotesLeftOut, CSmfFile::kMaxBars);
        strMessage = strMessage.IsEmpty() ? strNotes : strMessage + CString("\n\n") + strNotes;
    }
    if (song.m_bTrailerDamaged) {
        const CString strTrailer(kTrailerDamagedText);
        strMessage = strMessage.IsEmpty() ? strTrailer : strMessage + CString("\n\n") + strTrailer;
    }
    return strMessage;
}

CString CBankFile::FixExtension(const CString& strPath) {
    return TypeOfName(strPath) == EBankFileType::Smf ? strPath : CSongFile::FixExtension(strPath);
}
