// The engine's layers: loops that join at a bar line of what plays and play beside the main loop,
// each on its own channel and length, on the main loop's grid, and leave at the end of their own
// pass; and what it tells of them.
//
// Threads: the engine's (its clock's real-time thread), but for the queries.
#include "core/LoopPlayer.h"

// User-interface thread.

std::array<CLoopPlayer::LayerSeen, CLoopPlayer::kMaxLayers> CLoopPlayer::Layers() const {
    std::array<LayerSeen, kMaxLayers> layers{};
    for (int i = 0; i < kMaxLayers; ++i) {
        layers[i].pLoop = m_apLayerSeen[i].load(std::memory_order_acquire);
        layers[i].state = layers[i].pLoop ? m_aLayerStateSeen[i].load(std::memory_order_acquire)
                                          : LayerState::None;
    }
    return layers;
}

LayerState CLoopPlayer::LayerStateOf(const CLoop& loop) const {
    for (const LayerSeen& layer : Layers()) {
        if (layer.pLoop == &loop)
            return layer.state;
    }
    return LayerState::None;
}

// The engine's thread.

void CLoopPlayer::ToggleLayerNow(const CLoop& loop, int nTempo, const CClockSlice& slice) {
    // A slice of no clock (the engine closing) starts nothing; the main loop plays once.
    if (slice.UnitsPerSecond() == 0 || &loop == m_pLoop)
        return;
    if (const int nSlot = m_layers.Find(loop); nSlot >= 0) {
        CLayers::Layer& layer = m_layers[nSlot];
        switch (layer.state) {
        case LayerState::Joining:
            m_layers.Remove(nSlot, m_notes, m_pOut);
            break;
        case LayerState::Playing:
            layer.state = LayerState::Leaving;
            break;
        case LayerState::Leaving:
            layer.state = LayerState::Playing;
            break;
        case LayerState::None:
            break;
        }
        return;
    }
    if (IsRunning()) {
        m_layers.Add(loop, LayerState::Joining, false);
        return;
    }
    // Following another's clock or transport, the start is theirs to give; leading the
    // transport, a start asked for is its roll.
    if (m_bFollowClock || FollowsTransport() || m_bRollAsked) {
        m_layers.Add(loop, LayerState::Joining, true);
        return;
    }
    if (m_layers.Add(loop, LayerState::Playing, false) < 0)
        return;
    // Nothing plays: the layer alone, no main loop until one is cued.
    StartRun(nTempo, slice);
    SendProgramOf(loop);
}

int CLoopPlayer::StepInBar() const {
    if (m_pLoop)
        return m_nPos % kStepsPerBar;
    for (int i = 0; i < kMaxLayers; ++i) {
        const CLayers::Layer& layer = m_layers[i];
        if (layer.state == LayerState::Playing || layer.state == LayerState::Leaving)
            return layer.nPos % kStepsPerBar;
    }
    return 0;
}

void CLoopPlayer::TakeInAtBarLine() {
    if (!m_pLoop && m_pNext) {
        HandOver();
        MainLoopJoinsRun();
    }
    for (int i = 0; i < kMaxLayers; ++i) {
        CLayers::Layer& layer = m_layers[i];
        if (layer.state != LayerState::Joining)
            continue;
        layer = {layer.pLoop, 0, LayerState::Playing, false};
        SendProgramOf(*layer.pLoop);
    }
}

void CLoopPlayer::StepLayers() {
    const CLoop* pCurrent = CurrentOfTable();
    for (int i = 0; i < kMaxLayers; ++i) {
        CLayers::Layer& layer = m_layers[i];
        if (layer.state != LayerState::Playing && layer.state != LayerState::Leaving)
            continue;
        const CLoop* pLoop = layer.pLoop;
        const CLoop::CEngineRead loop(*pLoop);
        if (layer.nPos < loop.StepCount() && m_pOut)
            PlayCells(loop, layer.nPos, pLoop->ChannelOn(OutChannel()), CLayers::VoiceOf(i));
        // At or past the end: a paste may have shortened the loop under playback.
        const int nReached = ++layer.nPos;
        bool bLeft = false;
        if (nReached >= loop.StepCount()) {
            layer.nPos = 0;
            bLeft = layer.state == LayerState::Leaving;
        }
        if (bLeft)
            StopLoopNow(*pLoop); // the last of the run to go ends it, as a stop does
        if (pLoop == pCurrent)
            PostEvent({.kind = EngineEvent::Kind::Position,
                       .nValue = bLeft ? nReached : m_layers[i].nPos,
                       .pLoop = pLoop});
    }
}

void CLoopPlayer::PlaceLayers(std::int64_t nStep) {
    for (int i = 0; i < kMaxLayers; ++i) {
        CLayers::Layer& layer = m_layers[i];
        if (layer.state != LayerState::Playing && layer.state != LayerState::Leaving)
            continue;
        const CLoop::CEngineRead loop(*layer.pLoop);
        layer.nPos = static_cast<int>(nStep % std::max(1, loop.StepCount()));
    }
}

const CLoop* CLoopPlayer::CurrentOfTable() const {
    return m_pTable && m_pTable->nCurrent < m_pTable->nLoops ? m_pTable->apLoops[m_pTable->nCurrent]
                                                             : nullptr;
}

void CLoopPlayer::PublishLayers() {
    bool bChanged = m_pLoop != m_pPlayingTold || m_pNext != m_pCuedTold;
    for (int i = 0; i < kMaxLayers; ++i) {
        const CLayers::Layer& layer = m_layers[i];
        m_aLayerStateSeen[i].store(layer.state, std::memory_order_release);
        m_apLayerSeen[i].store(layer.pLoop, std::memory_order_release);
        LayerSeen& told = m_layersTold[i];
        if (told.pLoop != layer.pLoop || told.state != layer.state) {
            told = {layer.pLoop, layer.state};
            bChanged = true;
        }
    }
    if (!bChanged)
        return;
    m_pPlayingTold = m_pLoop;
    m_pCuedTold = m_pNext;
    PostEvent({.kind = EngineEvent::Kind::PlayChanged});
}
