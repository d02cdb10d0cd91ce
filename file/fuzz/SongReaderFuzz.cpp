// Feeds arbitrary bytes to the song reader as a file. Whatever the bytes, the reader either
// refuses them with one of its errors or gives a song that keeps every rule of the model; and a
// song it gives, written and read again, comes back the same, its loops on the same channels with
// the same programs, and whole (a trailer the writer wrote is never damaged).
#include "core/InvalidFileError.h"
#include "core/Loop.h"
#include "file/SongFile.h"
#include "file/fuzz/MemoryFile.h"
#include "file/fuzz/SongChecks.h"
#include "platform/system/DiskFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace {

void CheckRules(const CSong& song) {
    CheckSettings(song);
    for (const auto& pLoop : song.m_apLoops) {
        Require(pLoop->Bars() >= 1, "at least one bar");
        const int nSteps = pLoop->StepCount();
        for (int nRow = 0; nRow < kNotes; ++nRow) {
            const std::span<const CELL> row = pLoop->RowCells(nRow);
            Require(row.size() >= static_cast<std::size_t>(nSteps), "every row holds the loop");
            for (int nStep = 0; nStep < nSteps; ++nStep)
                Require(nStep + CellLength(row[nStep]) <= nSteps,
                        "every note ends inside its loop");
        }
    }
}

bool SameSong(const CSong& a, const CSong& b) {
    if (a.m_nTempo != b.m_nTempo || a.m_nOutChannel != b.m_nOutChannel ||
        a.m_nProgram != b.m_nProgram || a.m_apLoops.size() != b.m_apLoops.size())
        return false;
    for (std::size_t i = 0; i < a.m_apLoops.size(); ++i) {
        const CLoop& x = *a.m_apLoops[i];
        const CLoop& y = *b.m_apLoops[i];
        if (x.Bars() != y.Bars() || !SameCells(x, y))
            return false;
    }
    return SamePlaying(a, b);
}

void CheckRoundTrip(const CSong& song, CMemoryFile& copy) {
    const std::vector<CLoop*> loops = song.Loops();
    {
        CDiskFile file(copy.Path(),
                       EFileMode::Create | EFileMode::Write | EFileMode::ShareExclusive);
        CSongFile::Write(file, song.m_nTempo, song.m_nOutChannel, song.m_nProgram, loops);
    }
    const CSong read = CSongFile::Open(copy.Path());
    Require(!read.m_bTrailerDamaged, "a written trailer reads whole");
    Require(SameSong(song, read), "written song reads back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    static CMemoryFile input("song");
    static CMemoryFile copy("copy");
    input.Fill(pData, nSize);
    try {
        const CSong song = CSongFile::Open(input.Path());
        CheckRules(song);
        CheckRoundTrip(song, copy);
    } catch (const CInvalidFileError&) {
        // Refused: what the reader must do with content that is not a song.
    }
    return 0;
}
