/*
 * Creates views on first lookup and prunes them against the bank's current ids.
 */
#include "ui/LoopViews.h"

#include "core/LoopBank.h"

#include <unordered_set>

CLoopView& CLoopViews::Of(CLoop& loop) {
    // For a known id try_emplace constructs nothing, so the view's scroll position survives.
    return m_views.try_emplace(loop.Id(), loop, m_pHost).first->second;
}

void CLoopViews::KeepOnly(const CLoopBank& bank) {
    std::unordered_set<std::uint64_t> ids;
    for (const CLoop* pLoop : bank.Loops())
        ids.insert(pLoop->Id());
    std::erase_if(m_views, [&](const auto& entry) { return !ids.contains(entry.first); });
}
