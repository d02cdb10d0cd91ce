#include "core/EngineEvents.h"

bool CEngineEvents::Post(const EngineEvent& event) {
    const bool bTaken = m_ring.Push(event);
    if (!bTaken) {
        m_nDropped.fetch_add(1, std::memory_order_seq_cst);
        m_nDroppedTotal.fetch_add(1, std::memory_order_relaxed);
    }
    // A dropped event wakes too: the reader is told of the drop.
    WakeReader();
    return bTaken;
}

void CEngineEvents::PostSystemLost() {
    m_bSystemLost.store(true, std::memory_order_seq_cst);
    WakeReader();
}

void CEngineEvents::PostOpenDone(bool bOutput, std::uint32_t nRequest, std::uint8_t nResult) {
    const std::uint64_t nWord =
        kOpenDoneFlag | (std::uint64_t{nRequest} << kOpenDoneBits) | std::uint64_t{nResult};
    (bOutput ? m_nOutputOpenDone : m_nInputOpenDone).store(nWord, std::memory_order_seq_cst);
    WakeReader();
}

void CEngineEvents::PostDevicesChanged() {
    m_bDevicesChanged.store(true, std::memory_order_seq_cst);
    WakeReader();
}

bool CEngineEvents::TakeOpenDone(std::atomic<std::uint64_t>& word, EngineEvent::Kind kind,
                                 EngineEvent& event) {
    constexpr std::uint64_t kResultMask = (std::uint64_t{1} << kOpenDoneBits) - 1;
    constexpr std::uint64_t kRequestMask = 0xFFFFFFFF;
    const std::uint64_t nWord = word.exchange(0, std::memory_order_seq_cst);
    if (nWord == 0)
        return false;
    event = EngineEvent{.kind = kind,
                        .nValue = static_cast<int>(nWord & kResultMask),
                        .nRequest =
                            static_cast<std::uint32_t>((nWord >> kOpenDoneBits) & kRequestMask)};
    return true;
}

// Read after the event is marked ready, both in sequentially consistent order: see Take. Reading
// before exchanging keeps the posters of a reader that is awake from writing the word.
void CEngineEvents::WakeReader() {
    if (!m_bReaderWaiting.load(std::memory_order_seq_cst) ||
        !m_bReaderWaiting.exchange(false, std::memory_order_seq_cst))
        return;
    IEngineWake* pWake = m_pWake.load(std::memory_order_acquire);
    if (pWake && !pWake->WakeForEngineEvents())
        m_bReaderWaiting.store(true, std::memory_order_seq_cst);
}

bool CEngineEvents::Take(EngineEvent& event) {
    for (;;) {
        if (m_bSystemLost.exchange(false, std::memory_order_seq_cst)) {
            event = EngineEvent{.kind = EngineEvent::Kind::MidiSystemLost};
            return true;
        }
        if (TakeOpenDone(m_nOutputOpenDone, EngineEvent::Kind::OutputOpenDone, event) ||
            TakeOpenDone(m_nInputOpenDone, EngineEvent::Kind::InputOpenDone, event))
            return true;
        if (m_bDevicesChanged.exchange(false, std::memory_order_seq_cst)) {
            event = EngineEvent{.kind = EngineEvent::Kind::DevicesChanged};
            return true;
        }
        if (const std::size_t nDropped = m_nDropped.exchange(0, std::memory_order_relaxed)) {
            event = EngineEvent{.kind = EngineEvent::Kind::EventsDropped,
                                .nValue = static_cast<int>(nDropped)};
            return true;
        }
        if (m_ring.Pop(event))
            return true;
        // Said before looking once more: a poster either finds the word set and wakes, or its
        // event is seen here.
        m_bReaderWaiting.store(true, std::memory_order_seq_cst);
        if (!m_ring.HasReady() && !m_bSystemLost.load(std::memory_order_seq_cst) &&
            m_nDropped.load(std::memory_order_seq_cst) == 0 &&
            m_nOutputOpenDone.load(std::memory_order_seq_cst) == 0 &&
            m_nInputOpenDone.load(std::memory_order_seq_cst) == 0 &&
            !m_bDevicesChanged.load(std::memory_order_seq_cst))
            return false;
        // Something came in meanwhile: take the word back, unless its poster already has (and so
        // wakes the reader, which then finds the ring empty: harmless).
        m_bReaderWaiting.store(false, std::memory_order_seq_cst);
    }
}
