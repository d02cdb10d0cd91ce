// What the readers' fuzz targets check of a song a reader gives, and compare between two songs.
// A broken rule aborts, which libFuzzer reports with the input that broke it.
//
// Threads: the fuzzer's one.
#pragma once

#include "core/Loop.h"
#include "file/Song.h"
#include "file/SongFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <span>

inline void Require(bool bHolds, const char* pszRule) {
    if (!bHolds) {
        std::fprintf(stderr, "broken rule: %s\n", pszRule);
        std::abort();
    }
}

// The settings every song keeps, and its loop count.
inline void CheckSettings(const CSong& song) {
    Require(song.m_nTempo >= kMinTempo && song.m_nTempo <= kMaxTempo, "tempo in range");
    Require(song.m_nOutChannel >= CSongFile::kMinChannel &&
                song.m_nOutChannel <= CSongFile::kMaxChannel,
            "channel in range");
    Require(song.m_nProgram >= 0 && song.m_nProgram <= CSongFile::kMaxProgram, "program in range");
    Require(!song.m_apLoops.empty() && song.m_apLoops.size() <= kMaxLoops, "loop count");
}

// The cells inside two loops of one length are the same.
inline bool SameCells(const CLoop& x, const CLoop& y) {
    const auto nSteps = static_cast<std::ptrdiff_t>(x.StepCount());
    for (int nRow = 0; nRow < kNotes; ++nRow) {
        const std::span<const CELL> a = x.RowCells(nRow);
        const std::span<const CELL> b = y.RowCells(nRow);
        if (!std::equal(a.begin(), a.begin() + nSteps, b.begin()))
            return false;
    }
    return true;
}
