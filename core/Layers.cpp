/*
 * Keeps layers in a fixed array of slots, where a null loop pointer marks a free one. Add fills a
 * slot and Remove resets it to defaults, so a free slot has state None and its wait flag false.
 * Rejoin sets the wait flag, StartWaiting drops it, and StopPlaying and AnyInRun go by it.
 */
#include "core/Layers.h"

namespace {

bool IsPlaying(const CLayers::Layer& layer) {
    return layer.state == LayerState::Playing || layer.state == LayerState::Leaving;
}

} // namespace

int CLayers::Find(const CLoop& loop) const {
    for (int i = 0; i < kMaxLayers; ++i) {
        if (m_slots[i].pLoop == &loop)
            return i;
    }
    return -1;
}

LayerState CLayers::StateOf(const CLoop& loop) const {
    const int nSlot = Find(loop);
    return nSlot < 0 ? LayerState::None : m_slots[nSlot].state;
}

// Doesn't check whether the loop already has a slot; Find would return only the lower of two.
int CLayers::Add(const CLoop& loop, LayerState state, bool bWaitsForStart) {
    for (int i = 0; i < kMaxLayers; ++i) {
        if (!m_slots[i].pLoop) {
            m_slots[i] = {&loop, 0, state, bWaitsForStart};
            return i;
        }
    }
    return -1;
}

// The voice follows from the slot (slot 0 is voice 1), so notes left on would pass to the slot's
// next loop.
void CLayers::Remove(int nSlot, CSoundingNotes& notes, CMidiOut* pOut) {
    notes.SwitchOff(pOut, VoiceOf(nSlot));
    m_slots[nSlot] = Layer{};
}

void CLayers::StopPlaying(CSoundingNotes& notes, CMidiOut* pOut) {
    for (int i = 0; i < kMaxLayers; ++i) {
        // The pointer test matters: a free slot's wait flag is false too.
        if (m_slots[i].pLoop && (IsPlaying(m_slots[i]) || !m_slots[i].bWaitsForStart))
            Remove(i, notes, pOut);
    }
}

// Switches no notes off, unlike StopPlaying.
void CLayers::Clear() {
    m_slots.fill(Layer{});
}

void CLayers::Rejoin(CSoundingNotes& notes, CMidiOut* pOut) {
    for (int i = 0; i < kMaxLayers; ++i) {
        Layer& layer = m_slots[i];
        if (layer.state == LayerState::Leaving) {
            Remove(i, notes, pOut);
        } else if (layer.pLoop) {
            notes.SwitchOff(pOut, VoiceOf(i));
            // Layers already cued to join are also made to wait, from step 0.
            layer = {layer.pLoop, 0, LayerState::Joining, true};
        }
    }
}

// The state stays Joining; from here StopPlaying removes these layers too.
void CLayers::StartWaiting() {
    for (Layer& layer : m_slots) {
        if (layer.state == LayerState::Joining)
            layer.bWaitsForStart = false;
    }
}

bool CLayers::AnyPlaying() const {
    for (const Layer& layer : m_slots) {
        if (IsPlaying(layer))
            return true;
    }
    return false;
}

// The default nExcept, -1, matches no slot, so all 16 are looked at.
bool CLayers::AnyInRun(int nExcept) const {
    for (int i = 0; i < kMaxLayers; ++i) {
        const Layer& layer = m_slots[i];
        if (i != nExcept && layer.pLoop && (IsPlaying(layer) || !layer.bWaitsForStart))
            return true;
    }
    return false;
}
