// What a receiver heard of loops that name their steps: each loop on a channel of its own, with a
// note on every step whose key is the step (loops of up to four bars, 128 steps). The note-ons
// heard are kept as each channel's steps and frames, and a layer is judged against the main loop
// it played beside: on its frames, joining at its bar line, each of its own steps once and in
// order, leaving at the end of its own pass. For the engine's tests on a clock driven by hand and
// through a JACK server alike.
//
// Threads: the test's own.
#pragma once

#include "core/Loop.h"
#include "platform/system/MidiMessage.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A note on every step of the loop, its key the step, lasting one step.
inline void NameEveryStep(CLoop& loop, int nVelocity = 100) {
    for (int s = 0; s < loop.StepCount() && s < kNotes; ++s)
        loop.PutCell(s, s, MakeCell(1, nVelocity));
}

class CLoopsHeard {
public:
    struct Onset {
        int nStep;
        std::int64_t nFrame;
    };

    void Hear(const MidiMessage& message, std::int64_t nFrame) {
        if (message.IsNoteOn() && message.data2 != 0)
            m_onsets[message.Channel() - 1].push_back({message.data1, nFrame});
    }
    // The steps a channel's loop played, in order.
    const std::vector<Onset>& On(int nChannel) const { return m_onsets[nChannel - 1]; }

    // What is wrong with the layer heard on nLayer (a loop of nLayerSteps steps) beside the main
    // loop heard on nMain, which played on every step meanwhile: the layer was asked to join at
    // nJoinAsked, and to leave at nLeaveAsked (none: it played to the end of what was heard).
    // Each fault a line; none when all is well.
    std::vector<std::string> LayerFaults(int nMain, int nLayer, int nLayerSteps,
                                         std::int64_t nJoinAsked,
                                         std::optional<std::int64_t> nLeaveAsked) const {
        std::vector<std::string> faults;
        const std::vector<Onset>& main = On(nMain);
        const std::vector<Onset>& layer = On(nLayer);
        if (layer.empty())
            return {"the layer was never heard"};
        // It joins at the main loop's first bar line from the join on.
        std::size_t nJoin = 0;
        while (nJoin < main.size() &&
               (main[nJoin].nFrame < nJoinAsked || main[nJoin].nStep % kStepsPerBar != 0))
            ++nJoin;
        if (nJoin == main.size())
            return {"the main loop reached no bar line after the join"};
        if (layer[0].nFrame != main[nJoin].nFrame)
            faults.push_back("joined at frame " + std::to_string(layer[0].nFrame) +
                             ", not at the bar line at " + std::to_string(main[nJoin].nFrame));
        // Then one of its steps on each of the main loop's, in order, at the same frames.
        for (std::size_t i = 0; i < layer.size() && faults.size() < kFaultsShown; ++i) {
            const int nExpected = static_cast<int>(i % static_cast<std::size_t>(nLayerSteps));
            if (layer[i].nStep != nExpected)
                faults.push_back("onset " + std::to_string(i) + " played step " +
                                 std::to_string(layer[i].nStep) + ", not " +
                                 std::to_string(nExpected));
            if (nJoin + i >= main.size() || main[nJoin + i].nFrame != layer[i].nFrame)
                faults.push_back("onset " + std::to_string(i) + " at frame " +
                                 std::to_string(layer[i].nFrame) + " is off the main loop's step");
        }
        if (!nLeaveAsked)
            return faults;
        // It leaves at the end of the pass under way when the leave was asked.
        std::size_t nAsked = 0;
        while (nAsked < layer.size() && layer[nAsked].nFrame < *nLeaveAsked)
            ++nAsked;
        const std::size_t nSteps = static_cast<std::size_t>(nLayerSteps);
        const std::size_t nLast = nAsked / nSteps * nSteps + nSteps - 1;
        if (layer.size() != nLast + 1)
            faults.push_back("left after " + std::to_string(layer.size()) + " steps, not " +
                             std::to_string(nLast + 1));
        return faults;
    }

private:
    static constexpr std::size_t kFaultsShown = 10;

    std::array<std::vector<Onset>, 16> m_onsets;
};
