/*
 * Holds at most one source in an atomic pointer and renders it on request; the frame count moves
 * on even with none attached.
 */
#include "support/system/ManualAudioHost.h"

bool CManualAudioHost::AttachAudioSource(IAudioSource* pSource) {
    IAudioSource* pNone = nullptr;
    // The exchange succeeds only from null, so a second source is refused until the first
    // detaches.
    return pSource && m_pSource.compare_exchange_strong(pNone, pSource);
}

void CManualAudioHost::DetachAudioSource(IAudioSource* pSource) {
    m_pSource.compare_exchange_strong(pSource, nullptr);
}

void CManualAudioHost::RenderCycle(std::size_t nFrames, Stereo& what) {
    const std::size_t nBefore = what.left.size();
    // New frames start as zeros, which is the silence.
    what.left.resize(nBefore + nFrames);
    what.right.resize(nBefore + nFrames);
    const ClockTime nStart = m_nNext.load();
    if (IAudioSource* pSource = m_pSource.load())
        pSource->RenderCycle(nStart, std::span(what.left).subspan(nBefore),
                             std::span(what.right).subspan(nBefore));
    m_nNext.store(nStart + static_cast<ClockTime>(nFrames));
}
