// What the window shows of sync with other gear: while the tempo is another's (MIDI clock or
// JACK's transport followed), the tempo display shows the tempo heard, refreshed a few times a
// second by a timer that runs only then; the tempo as set stays for when following ends. In an
// Ableton Link session the same timer takes up the session's tempo (another program's change
// becomes the tempo setting) and the tempo display's tooltip says how many others are in it.
#include "ui/MainWnd.h"

#include "skin/SkinLayout.h"
#include "skin/SkinPainter.h"

#include <QHelpEvent>
#include <QToolTip>

namespace {

// Shown while following and no tempo is heard yet: the tempo as set would pass for the one
// playing.
constexpr const char* kNoTempoHeard = "---";

} // namespace

std::string CMainWnd::TempoText() const {
    if (!m_sequencer.FollowsTempo())
        return NumberText(m_sequencer.Tempo());
    const int nFollowed = m_sequencer.FollowedTempo();
    return nFollowed > 0 ? NumberText(nFollowed) : std::string(kNoTempoHeard);
}

std::string LinkPeersText(std::size_t nPeers) {
    const std::string strOthers = nPeers == 0   ? std::string("No other program")
                                  : nPeers == 1 ? std::string("1 other program")
                                                : std::to_string(nPeers) + " other programs";
    return strOthers + " in the session";
}

void CMainWnd::ShowTempoSource() {
    if (m_sequencer.FollowsTempo() || m_sequencer.UsesLink())
        m_followedTempoTimer.start(kFollowedTempoMs);
    else
        m_followedTempoTimer.stop();
    DrawTempo();
    TellAccessibleValues();
}

// Following may also end without the window being told (the sequencer's choices changed
// elsewhere): the timer stops itself then.
void CMainWnd::OnFollowedTempoTimer() {
    if (!m_sequencer.FollowsTempo() && !m_sequencer.UsesLink())
        m_followedTempoTimer.stop();
    m_sequencer.TakeLinkTempo();
    DrawTempo();
    TellAccessibleValues();
}

bool CMainWnd::event(QEvent* pEvent) {
    if (pEvent->type() == QEvent::ToolTip && m_sequencer.UsesLink()) {
        auto* pHelp = static_cast<QHelpEvent*>(pEvent);
        if (EdgeRect(kTempoNumberRect).contains(pHelp->pos())) {
            QToolTip::showText(pHelp->globalPos(),
                               QString::fromStdString(LinkPeersText(m_sequencer.LinkPeers())),
                               this);
            return true;
        }
        QToolTip::hideText();
    }
    return QWidget::event(pEvent);
}
