// Feeds arbitrary bytes to the Standard MIDI File reader as a file. Whatever the bytes, the
// reader either refuses them with its error or gives a song that keeps every rule of the model;
// and a song it gives, written as an SMF and read again, keeps its settings, its loops, their
// lengths and the channels and programs they play with, and comes back the same from a second
// round (the first may end notes of one key that overlap, as they play).
#include "core/InvalidFileError.h"
#include "core/Loop.h"
#include "file/SmfFile.h"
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
#include <vector>

namespace {

constexpr int kMaxVelocity = 127;

void CheckCells(const CLoop& loop) {
    const int nSteps = loop.StepCount();
    for (int nRow = 0; nRow < kNotes; ++nRow) {
        const std::span<const CELL> row =
            loop.RowCells(nRow).first(static_cast<std::size_t>(nSteps));
        for (int nStep = 0; nStep < nSteps; ++nStep) {
            const CELL cell = row[static_cast<std::size_t>(nStep)];
            if (cell == 0)
                continue;
            Require(CellLength(cell) >= 1 && nStep + CellLength(cell) <= nSteps,
                    "every note has a length and ends inside its loop");
            Require(CellVelocity(cell) >= 1 && CellVelocity(cell) <= kMaxVelocity,
                    "every velocity is one a note-on holds");
        }
    }
}

void CheckRules(const CSong& song) {
    CheckSettings(song);
    Require(song.m_nLoopsLeftOut >= 0 && song.m_nNotesLeftOut >= 0, "counts left out");
    for (const auto& pLoop : song.m_apLoops) {
        Require(pLoop->Bars() >= 1 && pLoop->Bars() <= CSmfFile::kMaxBars, "bars in range");
        CheckCells(*pLoop);
    }
}

bool SameShape(const CSong& a, const CSong& b) {
    if (a.m_nTempo != b.m_nTempo || a.m_nOutChannel != b.m_nOutChannel ||
        a.m_nProgram != b.m_nProgram || a.m_apLoops.size() != b.m_apLoops.size())
        return false;
    for (std::size_t i = 0; i < a.m_apLoops.size(); ++i) {
        if (a.m_apLoops[i]->Bars() != b.m_apLoops[i]->Bars())
            return false;
    }
    return SamePlaying(a, b);
}

bool SameSong(const CSong& a, const CSong& b) {
    if (!SameShape(a, b))
        return false;
    for (std::size_t i = 0; i < a.m_apLoops.size(); ++i) {
        if (!SameCells(*a.m_apLoops[i], *b.m_apLoops[i]))
            return false;
    }
    return true;
}

CSong WrittenAndRead(const CSong& song, CMemoryFile& copy) {
    const std::vector<CLoop*> loops = song.Loops();
    {
        CDiskFile file(copy.Path(),
                       EFileMode::Create | EFileMode::Write | EFileMode::ShareExclusive);
        CSmfFile::Write(file, song.m_nTempo, song.m_nOutChannel, song.m_nProgram, loops);
    }
    CSong read = CSmfFile::Open(copy.Path());
    Require(read.m_nLoopsLeftOut == 0 && read.m_nNotesLeftOut == 0,
            "a written song leaves nothing out");
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    static CMemoryFile input("smf");
    static CMemoryFile copy("copy");
    input.Fill(pData, nSize);
    try {
        const CSong song = CSmfFile::Open(input.Path());
        CheckRules(song);
        const CSong once = WrittenAndRead(song, copy);
        CheckRules(once);
        Require(SameShape(song, once), "written song keeps its settings and loops");
        Require(SameSong(once, WrittenAndRead(once, copy)), "written song reads back");
    } catch (const CInvalidFileError&) {
        // Refused: what the reader must do with content that is not an SMF it can read.
    }
    return 0;
}
