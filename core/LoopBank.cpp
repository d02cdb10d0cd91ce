/*
 * Keeps the loops packed in slots 0 to count - 1, each owned by its slot, and mirrors that state
 * to the player as a table of plain pointers. A structural edit changes the slots and count,
 * stamps a new revision, shows the player the new table and only then retires the loops taken out.
 * That order matters because the engine looks loops up in the table on its own thread. Edits to
 * one loop's cells or length go straight to the current loop and need no new table.
 */
#include "core/LoopBank.h"

#include "core/LoopPlayer.h"

#include <algorithm>
#include <utility>

CLoopBank::CLoopBank(CLoopPlayer& player)
    : m_player(player), m_pClipLoop(std::make_unique<CLoop>()) {
    m_apLoops[0] = std::make_unique<CLoop>();
    m_nLoops = 1;
    ShowPlayer();
}

CLoopBank::~CLoopBank() {
    std::vector<std::unique_ptr<CLoop>> gone = TakeAllLoops();
    ShowPlayer();
    for (auto& pLoop : gone)
        RetireLoop(std::move(pLoop));
    RetireLoop(std::move(m_pClipLoop));
}

void CLoopBank::ShowPlayer() {
    // A fresh table each time, as the engine may still be reading the last one; ownership of the
    // loops stays with the slots.
    auto pTable = std::make_unique<LoopTable>();
    pTable->nLoops = m_nLoops;
    pTable->nCurrent = m_nCurLoop;
    for (int i = 0; i < m_nLoops; ++i)
        pTable->apLoops[i] = m_apLoops[i].get();
    m_player.SetLoops(std::move(pTable));
}

void CLoopBank::RetireLoop(std::unique_ptr<CLoop> pLoop) {
    // Must come before the move below, which leaves pLoop null.
    m_player.Release(*pLoop);
    m_player.Retire(std::move(pLoop));
}

std::vector<CLoop*> CLoopBank::Loops() const {
    std::vector<CLoop*> loops;
    loops.reserve(static_cast<std::size_t>(m_nLoops));
    for (int i = 0; i < m_nLoops; ++i)
        loops.push_back(m_apLoops[i].get());
    return loops;
}

Revision CLoopBank::LastChange() const {
    // Starting from the bank's own stamp keeps the result from falling back when the loop changed
    // last is deleted.
    Revision nLast = m_nLastChange;
    for (int i = 0; i < m_nLoops; ++i)
        nLast = std::max(nLast, m_apLoops[i]->LastChange());
    return nLast;
}

void CLoopBank::WrapCurrentIndex() {
    // With 4 loops, -1 becomes 3 and 4 becomes 0. An overshoot goes to the end, not round by its
    // remainder, so this suits single steps.
    if (m_nCurLoop < 0)
        m_nCurLoop = m_nLoops - 1;
    else if (m_nCurLoop >= m_nLoops)
        m_nCurLoop = 0;
}

void CLoopBank::StepLoop(int d) {
    m_nCurLoop += d;
    WrapCurrentIndex();
    // An incoming Start plays the current loop.
    ShowPlayer();
}

void CLoopBank::SelectLoop(int i) {
    m_nCurLoop = i;
    ShowPlayer();
}

bool CLoopBank::InsertLoop() {
    if (m_nLoops == kMaxLoops)
        return false;
    // The new loop is made before any slot moves, so running out of memory leaves the bank as it
    // was.
    return InsertLoop(m_nCurLoop, std::make_unique<CLoop>());
}

bool CLoopBank::InsertLoop(int i, std::unique_ptr<CLoop> pLoop) {
    if (m_nLoops == kMaxLoops)
        return false;
    // From the top down, so no loop is overwritten: with 3 loops and i = 1, slot 2 moves to 3,
    // then 1 to 2.
    for (int j = m_nLoops; j > i; --j)
        m_apLoops[j] = std::move(m_apLoops[j - 1]);
    m_apLoops[i] = std::move(pLoop);
    m_nCurLoop = i;
    ++m_nLoops;
    m_nLastChange = NextRevision();
    ShowPlayer();
    return true;
}

bool CLoopBank::DeleteCurrentLoop() {
    m_player.Stop(CurrentLoop());
    if (m_nLoops == 1) {
        return false;
    }
    std::unique_ptr<CLoop> pGone = std::move(m_apLoops[m_nCurLoop]);
    for (int i = m_nCurLoop; i < m_nLoops - 1; ++i)
        m_apLoops[i] = std::move(m_apLoops[i + 1]);
    --m_nLoops;
    m_nLastChange = NextRevision();
    // The index stays, so the loop that followed is now current; only deleting the last one, say
    // index 3 of 4, wraps to 0.
    WrapCurrentIndex();
    // The table without it first, so that no control note can reach it once it is released.
    ShowPlayer();
    RetireLoop(std::move(pGone));
    return true;
}

void CLoopBank::LengthenLoop() {
    CurrentLoop().AddBar();
}

bool CLoopBank::ShortenLoop() {
    m_player.Stop(CurrentLoop());
    return CurrentLoop().RemoveBar();
}

std::vector<std::unique_ptr<CLoop>> CLoopBank::TakeAllLoops() {
    std::vector<std::unique_ptr<CLoop>> loops;
    for (int i = 0; i < m_nLoops; ++i)
        loops.push_back(std::move(m_apLoops[i]));
    // The current index is left alone, and the slots are now null, so callers set both before
    // using CurrentLoop.
    m_nLoops = 0;
    return loops;
}

void CLoopBank::ClearAll() {
    m_player.Stop(CurrentLoop());
    // Made first, so that running out of memory leaves the old bank whole.
    auto pLoop = std::make_unique<CLoop>();
    std::vector<std::unique_ptr<CLoop>> gone = TakeAllLoops();
    m_nCurLoop = 0;
    m_nLoops = 1;
    m_apLoops[0] = std::move(pLoop);
    m_nLastChange = NextRevision();
    ShowPlayer();
    for (auto& pGone : gone)
        RetireLoop(std::move(pGone));
}

void CLoopBank::CopyLoop() {
    m_pClipLoop->CopyFrom(CurrentLoop());
}

void CLoopBank::PasteLoop() {
    // CopyFrom puts the new rows in place whole, so a playing loop goes on with the new cells.
    CurrentLoop().CopyFrom(*m_pClipLoop);
}

void CLoopBank::ReplaceLoops(std::vector<std::unique_ptr<CLoop>> loops) {
    std::vector<std::unique_ptr<CLoop>> gone = TakeAllLoops();
    // The count, 0 after TakeAllLoops, serves as the next free slot.
    for (auto& pLoop : loops)
        m_apLoops[m_nLoops++] = std::move(pLoop);
    m_nCurLoop = 0;
    m_nLastChange = NextRevision();
    ShowPlayer();
    // Releasing each old loop also stops whichever of them played, so no separate stop is sent.
    for (auto& pGone : gone)
        RetireLoop(std::move(pGone));
}
