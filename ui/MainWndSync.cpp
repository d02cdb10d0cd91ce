// What the window shows of sync with other gear: while the tempo is another's (MIDI clock or
// JACK's transport followed), the tempo display shows the tempo heard, refreshed a few times a
// second by a timer that runs only then; the tempo as set stays for when following ends.
#include "ui/MainWnd.h"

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

void CMainWnd::ShowTempoSource() {
    if (m_sequencer.FollowsTempo())
        m_followedTempoTimer.start(kFollowedTempoMs);
    else
        m_followedTempoTimer.stop();
    DrawTempo();
    TellAccessibleValues();
}

// Following may also end without the window being told (the sequencer's choices changed
// elsewhere): the timer stops itself then.
void CMainWnd::OnFollowedTempoTimer() {
    if (!m_sequencer.FollowsTempo())
        m_followedTempoTimer.stop();
    DrawTempo();
    TellAccessibleValues();
}
