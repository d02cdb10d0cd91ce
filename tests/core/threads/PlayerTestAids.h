// What the engine's tests on a clock driven by hand share: a bank of the test's own loops, and the
// steps a loop that carries its step in every note (a note on row s at step s) was heard to play.
//
// Threads: the test's own.
#pragma once

#include "core/LoopPlayer.h"
#include "support/VirtualMidi.h"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

// The loops as the player's bank, in order; nCurrent is the one an incoming Start plays.
inline std::unique_ptr<LoopTable> TableOf(std::initializer_list<CLoop*> loops, int nCurrent = 0) {
    auto pTable = std::make_unique<LoopTable>();
    for (CLoop* pLoop : loops)
        pTable->apLoops[pTable->nLoops++] = pLoop;
    pTable->nCurrent = nCurrent;
    return pTable;
}

// The steps played from message nFirst on, as (step, frame), read from the note-ons' rows.
inline std::vector<std::pair<int, ClockTime>> StepsPlayed(const CVirtualMidi& midi,
                                                          std::size_t nFirst = 0) {
    std::vector<std::pair<int, ClockTime>> steps;
    for (const auto& [message, nFrame] : midi.TimedMessages(0, nFirst))
        if (message.IsNoteOn())
            steps.emplace_back(message.data1, nFrame);
    return steps;
}
