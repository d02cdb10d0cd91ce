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
    for (const auto& pLoop : song.m_apLoops) {
        Require(pLoop->Channel() == CLoop::kSongChannel ||
                    (pLoop->Channel() >= 1 && pLoop->Channel() <= kMidiChannels),
                "a loop's channel is the song's or one of 16");
        Require(pLoop->Program() >= CLoop::kSongProgram && pLoop->Program() <= kMaxProgram,
                "a loop's program is the song's or one of 128");
    }
}

// Two songs' loops play on the same channels with the same programs.
inline bool SamePlaying(const CSong& a, const CSong& b) {
    if (a.m_apLoops.size() != b.m_apLoops.size())
        return false;
    for (std::size_t i = 0; i < a.m_apLoops.size(); ++i) {
        const CLoop& x = *a.m_apLoops[i];
        const CLoop& y = *b.m_apLoops[i];
        if (x.ChannelOn(a.m_nOutChannel) != y.ChannelOn(b.m_nOutChannel) ||
            x.ProgramOf(a.m_nProgram) != y.ProgramOf(b.m_nProgram))
            return false;
    }
    return true;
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
