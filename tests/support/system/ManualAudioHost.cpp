/*
 * Keeps at most one source in an atomic pointer and renders it in back-to-back cycles.
 */
#include "support/system/ManualAudioHost.h"

#include "platform/system/MidiBackend.h"

bool CManualAudioHost::AttachAudioSource(IAudioSource* pSource, IDeviceOpenListener* pListener) {
    IAudioSource* pNone = nullptr;
    // Succeeds only from null, so a second source is refused and the first stays.
    if (!pSource || !m_pSource.compare_exchange_strong(pNone, pSource))
        return false;
    if (pListener)
        pListener->OnDeviceOpenDone(0);
    return true;
}

void CManualAudioHost::DetachAudioSource(IAudioSource* pSource) {
    m_pSource.compare_exchange_strong(pSource, nullptr);
}

void CManualAudioHost::RenderCycle(std::size_t nFrames, Stereo& what) {
    const std::size_t nBefore = what.left.size();
    // The added frames start as zeros, which is the silence left when no source renders.
    what.left.resize(nBefore + nFrames);
    what.right.resize(nBefore + nFrames);
    const ClockTime nStart = m_nNext.load();
    if (IAudioSource* pSource = m_pSource.load())
        pSource->RenderCycle(nStart, std::span(what.left).subspan(nBefore),
                             std::span(what.right).subspan(nBefore));
    m_nNext.store(nStart + static_cast<ClockTime>(nFrames));
}
