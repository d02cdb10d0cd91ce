// What a screen reader is told of the window: the tempo, the program and the current loop in
// words, and, as the window changes, which hot-spot's state or which value changed. Nothing is
// done while no reader listens.
#include "ui/MainWnd.h"

#include "core/Loop.h"
#include "ui/MainWndAccessible.h"

#include <QAccessible>

namespace {

CMainWndAccessible* AccessibleOf(CMainWnd& wnd) {
    if (!QAccessible::isActive())
        return nullptr;
    return dynamic_cast<CMainWndAccessible*>(QAccessible::queryAccessibleInterface(&wnd));
}

std::string Plural(int n, const char* pszOne, const char* pszMany) {
    return std::to_string(n) + " " + (n == 1 ? pszOne : pszMany);
}

} // namespace

std::string CMainWnd::TempoDescription() const {
    const std::string strTempo = Plural(m_sequencer.Tempo(), "beat a minute", "beats a minute");
    if (!m_sequencer.FollowsTempo())
        return m_sequencer.UsesLink()
                   ? strTempo + ", Ableton Link: " + LinkPeersText(m_sequencer.LinkPeers())
                   : strTempo;
    const int nFollowed = m_sequencer.FollowedTempo();
    return nFollowed > 0 ? "following, " + Plural(nFollowed, "beat a minute", "beats a minute")
                         : std::string("following, no tempo heard yet");
}

std::string CMainWnd::ProgramDescription() const {
    return "program " + std::to_string(m_sequencer.Program());
}

// "Loop 3 of 12, 4 bars, playing": counted from 1, as the user counts them.
std::string CMainWnd::LoopDescription() const {
    const CLoopBank& bank = m_sequencer.Bank();
    const CLoop& loop = bank.CurrentLoop();
    std::string strLoop = "Loop " + std::to_string(bank.CurrentIndex() + 1) + " of " +
                          std::to_string(bank.Count()) + ", " + Plural(loop.Bars(), "bar", "bars");
    if (const std::string strVoice = LoopVoiceDescription(loop); !strVoice.empty())
        strLoop += ", " + strVoice;
    if (const std::string strPlay = CurrentLoopPlay(); !strPlay.empty())
        strLoop += ", " + strPlay;
    else if (m_sequencer.AnythingPlays())
        strLoop += ", another loop playing";
    return strLoop;
}

void CMainWnd::TellAccessibleValues() {
    if (CMainWndAccessible* pAccessible = AccessibleOf(*this))
        pAccessible->TellValuesChanged();
}

void CMainWnd::TellAccessibleState(int i) {
    if (CMainWndAccessible* pAccessible = AccessibleOf(*this))
        pAccessible->TellHotSpotChanged(i);
}
