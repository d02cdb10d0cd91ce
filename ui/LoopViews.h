// The views of the loops that have been shown, one for each loop, so that a loop is seen again
// where it was left when it becomes current again. Loops are known by their ids, which no other
// loop ever has, so a view never passes to a loop made later at a freed one's address.
//
// User-interface thread only.
#pragma once

#include "ui/LoopView.h"

#include <cstdint>
#include <unordered_map>

class CLoopBank;

class CLoopViews {
public:
    // Views are made with pHost (null: none), which must outlive them.
    explicit CLoopViews(ILoopViewHost* pHost) : m_pHost(pHost) {}

    // The loop's view, a new one at the top note of a new loop when it has never been shown.
    CLoopView& Of(CLoop& loop);
    // Forgets the views of every loop that is no longer in the bank.
    void KeepOnly(const CLoopBank& bank);

private:
    ILoopViewHost* m_pHost;
    std::unordered_map<std::uint64_t, CLoopView> m_views;
};
