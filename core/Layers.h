// The loops that play beside the main loop: up to 16 layers, each with its own next step on the
// main loop's grid, and what each is cued to do. A layer joins at a bar line of what plays and
// leaves at the end of its own pass; the player (core/LoopPlayer.h) decides when, this set only
// keeps them. A layer keeps its slot while it plays, so the order they play a step in, and the
// voice by which the note table knows each (core/SoundingNotes.h), stay the same.
//
// Threads: the engine's only.
#pragma once

#include "core/SoundingNotes.h"

#include <array>
#include <cstdint>

class CLoop;

// What a loop does as a layer.
enum class LayerState : std::uint8_t {
    None,    // not a layer
    Joining, // cued to join at the next bar line of what plays
    Playing,
    Leaving, // plays to the end of its pass, then goes
};

class CLayers {
public:
    static constexpr int kMaxLayers = 16;
    // The main loop's voice in the note table; layer i's is i + 1.
    static constexpr int kMainVoice = 0;

    struct Layer {
        const CLoop* pLoop = nullptr; // null: a free slot
        int nPos = 0;                 // the next step it plays
        LayerState state = LayerState::None;
        // Cued while nothing played (the engine waiting for another's start), or playing when
        // playback started again from the top: it joins the next run rather than going with a
        // stop.
        bool bWaitsForStart = false;
    };

    // The slot that holds the loop, -1 when none does.
    int Find(const CLoop& loop) const;
    LayerState StateOf(const CLoop& loop) const;
    // The first free slot given the loop; -1 when all 16 are taken.
    int Add(const CLoop& loop, LayerState state, bool bWaitsForStart);
    // The slot's notes switched off and the slot freed.
    void Remove(int nSlot, CSoundingNotes& notes, CMidiOut* pOut);
    // Every layer that plays (or leaves) stops, its notes switched off; of those cued to join,
    // the ones that wait for a start stay.
    void StopPlaying(CSoundingNotes& notes, CMidiOut* pOut);
    void Clear();
    // Playback starts again from the top: what plays joins the new start (its notes switched
    // off), what was leaving goes.
    void Rejoin(CSoundingNotes& notes, CMidiOut* pOut);
    // The start they waited for has come: those cued to join join the run that starts, at its
    // first step.
    void StartWaiting();

    bool AnyPlaying() const; // playing or leaving
    // Playing, leaving, or cued to join the run that plays (not waiting for a start); but the
    // slot nExcept.
    bool AnyInRun(int nExcept = -1) const;
    Layer& operator[](int nSlot) { return m_slots[nSlot]; }
    const Layer& operator[](int nSlot) const { return m_slots[nSlot]; }
    static int VoiceOf(int nSlot) { return nSlot + 1; }

private:
    std::array<Layer, kMaxLayers> m_slots{};
};
