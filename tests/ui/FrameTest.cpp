// The frame window, its scroll bars and the help viewer.
#include "platform/windowing/FrameWnd.h"
#include "platform/windowing/ScrollBar.h"
#include "platform/windowing/WinHelp.h"

#include "platform/windowing/UiThread.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Notes each scroll message and does nothing else. As it never sets a position, any movement of
// the bar in the test would be the bar's own doing.
class CScrollRecorder : public CFrameWnd {
public:
    struct Action {
        UINT nCode;
        UINT nPos;
        bool bVertical;
    };
    std::vector<Action> m_actions;

protected:
    void OnHScroll(UINT nSBCode, UINT nPos, CWnd*) override {
        m_actions.push_back({nSBCode, nPos, false});
    }
    void OnVScroll(UINT nSBCode, UINT nPos, CWnd*) override {
        m_actions.push_back({nSBCode, nPos, true});
    }
};

TEST(ScrollBar, KeepsTheRangePageAndPositionAndReportsActionsToItsParent) {
    EnsureQtApplication();
    CScrollRecorder frame;
    // The frame is created first because the bar is made as its child and reports to it.
    ASSERT_TRUE(frame.Create(nullptr, "scroll", WS_SYSMENU, RECT{0, 0, 300, 200}));
    CScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_VISIBLE | SBS_VERT, RECT{280, 0, 296, 180}, &frame, 1004));
    // Range 0 to 127, page 16, position 63. SIF_DISABLENOSCROLL asks for a disabled bar, not a
    // hidden one, when there is nothing to scroll.
    SCROLLINFO info{
        sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, 127, 16, 63, 0};
    bar.SetScrollInfo(&info);
    // The values start at zero, so the page, maximum and position checked below can only have come
    // from the bar.
    SCROLLINFO read{sizeof read, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    bar.GetScrollInfo(&read);
    EXPECT_EQ(read.nMin, 0);
    EXPECT_EQ(read.nMax, 127);
    EXPECT_EQ(read.nPage, 16u);
    EXPECT_EQ(read.nPos, 63);
    EXPECT_TRUE(bar.GetQScrollBar()->isEnabled());

    // The highest position is max - page + 1.
    EXPECT_EQ(bar.SetScrollPos(500), 63);
    // 500 is cut to 127 - 16 + 1 = 112, while the call itself returned the previous position, 63.
    EXPECT_EQ(bar.GetScrollPos(), 112);

    // A page down by the user is reported, and the position stays until the parent sets it.
    bar.GetQScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // One user action gives two messages: the page step, then the end of scrolling. The bar
    // already stands at its highest position, and the page down is reported all the same.
    ASSERT_EQ(frame.m_actions.size(), 2u);
    EXPECT_EQ(frame.m_actions[0].nCode, SB_PAGEDOWN);
    EXPECT_TRUE(frame.m_actions[0].bVertical);
    EXPECT_EQ(frame.m_actions[1].nCode, SB_ENDSCROLL);
    EXPECT_EQ(bar.GetScrollPos(), 112);
    EXPECT_EQ(bar.GetQScrollBar()->value(), 112);

    // A range that fits in one page shows the bar disabled.
    SCROLLINFO small{sizeof small, SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 3, 7, 0, 0};
    // Positions 0 to 3 are four, fewer than the page of 7. SIF_POS is not among the flags, so the
    // 0 read below comes from fitting the old 112 into the new range.
    bar.SetScrollInfo(&small);
    EXPECT_FALSE(bar.GetQScrollBar()->isEnabled());
    EXPECT_EQ(bar.GetScrollPos(), 0);
    frame.DestroyWindow();
}

TEST(WinHelp, ShowsOurHelpDocumentAndQuitClosesIt) {
    EnsureQtApplication();
    EXPECT_TRUE(WinHelp(nullptr, "Vortiplex.hlp", HELP_CONTENTS, 0));
    EXPECT_TRUE(IsHelpShowing());
    EXPECT_TRUE(WinHelp(nullptr, "Vortiplex.hlp", HELP_QUIT, 0));
    EXPECT_FALSE(IsHelpShowing());
    EXPECT_FALSE(WinHelp(nullptr, "Missing.hlp", HELP_CONTENTS, 0));
    // Leaves no help window open for later tests, whatever the call before it did.
    WinHelp(nullptr, "Vortiplex.hlp", HELP_QUIT, 0);
}

// The help's own links: every one leads to a place in the document, and every section is in the
// contents.
TEST(WinHelp, EveryLinkInTheHelpFindsItsSectionAndEverySectionIsInTheContents) {
    QFile file(":/help/Vortiplex.html");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    // Collects the first group of every match. A multiset keeps repeats, which is how a section
    // named twice is noticed below.
    auto captured = [&html](const char* pszPattern) {
        std::multiset<std::string> found;
        auto it = QRegularExpression(pszPattern).globalMatch(html);
        while (it.hasNext())
            found.insert(it.next().captured(1).toStdString());
        return found;
    };
    const std::multiset<std::string> targets = captured(R"re(<a name="([^"]+)")re");
    const std::multiset<std::string> links = captured(R"re(<a href="#([^"]+)")re");
    // Without any targets the loops over them would pass without checking anything.
    ASSERT_FALSE(targets.empty());
    // Going through a set reports a repeated name once, not once for each repeat.
    for (const std::string& target : std::set<std::string>(targets.begin(), targets.end()))
        EXPECT_EQ(targets.count(target), 1u) << "named twice: " << target;
    for (const std::string& link : links)
        EXPECT_EQ(targets.count(link), 1u) << "a link to no section: " << link;
    // At least one link, not exactly one, as other text may point to the same section.
    for (const std::string& target : targets)
        EXPECT_GE(links.count(target), 1u) << "a section missing from the contents: " << target;
}

TEST(SystemMetrics, ScrollBarsHaveASize) {
    EnsureQtApplication();
    EXPECT_GT(GetSystemMetrics(SM_CXVSCROLL), 0);
    // The width of a vertical bar and the height of a horizontal one are both the bar's thickness.
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL));
}

} // namespace
