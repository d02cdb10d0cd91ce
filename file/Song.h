// What a song file (or a Standard MIDI File) holds, read whole before anything in the program is
// replaced: the three settings and the loops in bank order.
#pragma once

#include "core/Loop.h"

#include <memory>
#include <vector>

class CSong {
public:
    int m_nTempo = kMinTempo; // beats per minute, 30 to 480
    int m_nOutChannel = 1;    // 1 to 16
    int m_nProgram = 0;       // 0 to 127
    std::vector<std::unique_ptr<CLoop>> m_apLoops;
    // What a file of another program held that the bank cannot: loops beyond its 128, and notes
    // that start past the longest loop the reader makes. A song file leaves nothing out.
    int m_nLoopsLeftOut = 0;
    int m_nNotesLeftOut = 0;
    // A song file whose trailer could not be read whole: some loops play on the song's channel
    // and program rather than their own.
    bool m_bTrailerDamaged = false;

    // The loops as the writers take them, in bank order.
    std::vector<CLoop*> Loops() const {
        std::vector<CLoop*> loops;
        loops.reserve(m_apLoops.size());
        for (const auto& pLoop : m_apLoops)
            loops.push_back(pLoop.get());
        return loops;
    }
};
