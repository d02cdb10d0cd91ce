#include "core/LoopBank.h"

#include "core/LoopPlayer.h"

#include <utility>

CLoopBank::CLoopBank(CLoopPlayer& player)
    : m_player(player), m_pClipLoop(std::make_unique<CLoop>()) {
    m_apLoops[0] = std::make_unique<CLoop>();
    m_nLoops = 1;
}

CLoopBank::~CLoopBank() {
    DeleteAllLoops();
}

std::vector<CLoop*> CLoopBank::Loops() const {
    std::vector<CLoop*> loops;
    loops.reserve(static_cast<std::size_t>(m_nLoops));
    for (int i = 0; i < m_nLoops; ++i)
        loops.push_back(m_apLoops[i].get());
    return loops;
}

void CLoopBank::WrapCurrentIndex() {
    if (m_nCurLoop < 0)
        m_nCurLoop = m_nLoops - 1;
    else if (m_nCurLoop >= m_nLoops)
        m_nCurLoop = 0;
}

void CLoopBank::StepLoop(int d) {
    m_nCurLoop += d;
    WrapCurrentIndex();
}

bool CLoopBank::InsertLoop() {
    if (m_nLoops == kMaxLoops)
        return false;
    // The new loop is made before any slot moves, so running out of memory leaves the bank as it
    // was.
    auto pLoop = std::make_unique<CLoop>();
    for (int i = m_nLoops; i > m_nCurLoop; --i)
        m_apLoops[i] = std::move(m_apLoops[i - 1]);
    m_apLoops[m_nCurLoop] = std::move(pLoop);
    ++m_nLoops;
    return true;
}

bool CLoopBank::DeleteCurrentLoop() {
    m_player.Stop(CurrentLoop());
    if (m_nLoops == 1)
        return false;
    m_player.Release(CurrentLoop());
    m_apLoops[m_nCurLoop].reset();
    for (int i = m_nCurLoop; i < m_nLoops - 1; ++i)
        m_apLoops[i] = std::move(m_apLoops[i + 1]);
    --m_nLoops;
    WrapCurrentIndex();
    return true;
}

void CLoopBank::LengthenLoop() {
    CurrentLoop().AddBar();
}

bool CLoopBank::ShortenLoop() {
    m_player.Stop(CurrentLoop());
    return CurrentLoop().RemoveBar();
}

void CLoopBank::DeleteAllLoops() {
    for (int i = 0; i < m_nLoops; ++i) {
        m_player.Release(*m_apLoops[i]);
        m_apLoops[i].reset();
    }
    m_nLoops = 0;
}

void CLoopBank::ClearAll() {
    m_player.Stop(CurrentLoop());
    // Made first, so that running out of memory leaves the old bank whole.
    auto pLoop = std::make_unique<CLoop>();
    DeleteAllLoops();
    m_nCurLoop = 0;
    m_nLoops = 1;
    m_apLoops[0] = std::move(pLoop);
}

void CLoopBank::CopyLoop() {
    m_pClipLoop->CopyFrom(CurrentLoop());
}

void CLoopBank::PasteLoop() {
    // Under the playback lock inside CopyFrom, so a playing loop goes on with the new cells.
    CurrentLoop().CopyFrom(*m_pClipLoop);
}

void CLoopBank::ReplaceLoops(std::vector<std::unique_ptr<CLoop>> loops) {
    DeleteAllLoops();
    for (auto& pLoop : loops)
        m_apLoops[m_nLoops++] = std::move(pLoop);
    m_nCurLoop = 0;
}
