// Dialog templates: the program's templates read as laid out, the format's faults are refused,
// and dialog units scale with the font.
#include "platform/windowing/DialogTemplate.h"
#include "platform/windowing/DialogUnits.h"
#include "platform/windowing/UiThread.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using EKind = CDialogTemplate::EKind;

// One row of an expected layout, in the order ID, kind, text, place and size. Places and sizes are
// dialog units, not pixels.
struct Expected {
    int nID;
    EKind kind;
    const char* pszText;
    int x, y, cx, cy;
};

// Compares by position, so the order of the controls is checked along with their contents. A
// failed ASSERT in here returns from this helper, and the calling test goes on.
void ExpectControls(const CDialogTemplate& tmpl, const std::vector<Expected>& expected) {
    // Must come first: the loop indexes the template's controls by the length of the expected
    // list.
    ASSERT_EQ(tmpl.m_controls.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const CDialogTemplate::Control& c = tmpl.m_controls[i];
        const Expected& e = expected[i];
        EXPECT_EQ(c.nID, e.nID) << "control " << i;
        EXPECT_EQ(c.kind, e.kind) << "control " << i;
        EXPECT_EQ(c.strText, e.pszText) << "control " << i;
        // Comparing place and size as one vector makes a failure print all four numbers. The extra
        // parentheses keep the commas in the braces from being read as macro arguments.
        EXPECT_EQ((std::vector<int>{c.x, c.y, c.cx, c.cy}),
                  (std::vector<int>{e.x, e.y, e.cx, e.cy}))
            << "control " << i;
    }
}

TEST(DialogTemplate, TheOneShotTemplateIsLaidOutAsDesigned) {
    CDialogTemplate tmpl;
    std::string strError;
    // On failure the reason is in strError, which is streamed so that the test log shows it.
    ASSERT_TRUE(CDialogTemplate::Load(132, tmpl, strError)) << strError;
    EXPECT_EQ(tmpl.m_strCaption, "For your information...");
    EXPECT_EQ(tmpl.m_cx, 227);
    EXPECT_EQ(tmpl.m_cy, 121);
    EXPECT_EQ(tmpl.m_strFace, "MS Sans Serif");
    EXPECT_EQ(tmpl.m_nPointSize, 8);
    // Compared as a whole, so an additional style bit fails just as a missing one does.
    EXPECT_EQ(tmpl.m_nStyle, CDialogTemplate::kPopup | CDialogTemplate::kCaption |
                                 CDialogTemplate::kSysMenu | CDialogTemplate::kModalFrame);
    ExpectControls(
        tmpl, {
                  {1, EKind::DefPushButton, "OK", 172, 101, 50, 14},
                  {1003, EKind::AutoCheckBox, "Don't show this again", 5, 106, 83, 10},
                  {CDialogTemplate::kNoId, EKind::EtchedHorz, "", 5, 101, 160, 1},
                  {1004, EKind::LText,
                   "This is a placeholder for useful one-time advice to the user.", 5, 5, 215, 90},
              });
    // No Cancel button: Esc and the close box still cancel.
    EXPECT_EQ(tmpl.FindControl(2), nullptr);
}

TEST(DialogTemplate, TheSettingsTemplateHasItsControlsInTabOrder) {
    CDialogTemplate tmpl;
    std::string strError;
    ASSERT_TRUE(CDialogTemplate::Load(131, tmpl, strError)) << strError;
    EXPECT_EQ(tmpl.m_strCaption, "Alter MIDI input / output settings");
    EXPECT_EQ(tmpl.m_cx, 321);
    EXPECT_EQ(tmpl.m_cy, 116);
    // Labels and group boxes that nothing looks up share this value in the ID column.
    constexpr int kNone = CDialogTemplate::kNoId;
    ExpectControls(
        tmpl, {
                  {1, EKind::DefPushButton, "OK", 152, 97, 49, 14},
                  {2, EKind::PushButton, "Cancel", 95, 97, 50, 14},
                  {1019, EKind::ComboBox, "", 7, 11, 125, 64},
                  {1021, EKind::EditText, "", 167, 11, 20, 14},
                  {1022, EKind::UpDown, "Spin1", 187, 11, 11, 14},
                  {kNone, EKind::GroupBox, "MIDI output", 3, 1, 199, 27},
                  {kNone, EKind::RText, "Channel", 137, 14, 28, 8},
                  {kNone, EKind::GroupBox, "MIDI input", 3, 31, 199, 62},
                  {1020, EKind::ComboBox, "", 7, 42, 125, 58},
                  {1017, EKind::EditText, "", 166, 42, 20, 14},
                  {1018, EKind::UpDown, "Spin1", 186, 42, 11, 14},
                  {kNone, EKind::RText, "Channel", 136, 44, 28, 8},
                  {kNone, EKind::LText,
                   "(This number represents the note that you press to cue the first loop. Play a "
                   "note on your MIDI instrument to set it)",
                   75, 60, 120, 32},
                  {kNone, EKind::CText, "First control note", 10, 60, 60, 8},
                  {1025, EKind::EditText, "", 15, 71, 50, 12},
                  {1026, EKind::AutoCheckBox, "Echo in->out", 4, 99, 56, 10},
                  {kNone, EKind::GroupBox, "Sync", 207, 1, 111, 92},
                  {1027, EKind::AutoCheckBox, "Send MIDI clock", 212, 12, 100, 10},
              });
    // Flags are not part of ExpectControls, so the ones that change behaviour are checked here
    // through the control's ID.
    const unsigned nNoteFlags = tmpl.FindControl(1025)->nFlags;
    EXPECT_TRUE(nNoteFlags & CDialogTemplate::kReadOnly);
    EXPECT_TRUE(nNoteFlags & CDialogTemplate::kNoTabStop);
    EXPECT_TRUE(nNoteFlags & CDialogTemplate::kNoBorder);
    // An auto-buddy up-down control works on the control before it, so 1022 has to stay directly
    // after edit field 1021 in the list above. A control placed between them would become the
    // buddy instead.
    EXPECT_TRUE(tmpl.FindControl(1022)->nFlags & CDialogTemplate::kAutoBuddy);
    // A sorted combo box would order its strings itself, and an index would no longer follow the
    // order in which they were added.
    EXPECT_FALSE(tmpl.FindControl(1019)->nFlags & CDialogTemplate::kSort);
}

TEST(DialogTemplate, AMissingTemplateIsReported) {
    CDialogTemplate tmpl;
    std::string strError;
    EXPECT_FALSE(CDialogTemplate::Load(4242, tmpl, strError));
    // The message has to name the number that was asked for, not just say that loading failed.
    EXPECT_NE(strError.find("4242"), std::string::npos);
}

TEST(DialogTemplate, FaultsAreRefusedWithTheirLine) {
    const std::string head = "dialog 5 100 50\nfont 8 \"Sans\"\n";
    struct Case {
        std::string text;
        const char* pszLine;
    };
    const Case cases[] = {
        {"caption \"x\"\n", "line 1"},                          // no dialog line first
        {"dialog 5 100\nfont 8 \"Sans\"\n", "line 1"},          // size missing
        {"dialog 5 100 50\n", "line 1"},                        // no font
        {head + "ltext 1 \"a\" 1 2 3\n", "line 3"},             // height missing
        {head + "ltext 1 a 1 2 3 4\n", "line 3"},               // unquoted text
        {head + "ltext 1 \"a\" 1 2 0 4\n", "line 3"},           // empty width
        {head + "ltext 1 \"a\" -1 2 3 4\n", "line 3"},          // negative place
        {head + "ltext 1 \"a\" 1 2 3 4 number\n", "line 3"},    // edit flag on a static
        {head + "edittext 1 \"\" 1 2 3 4 vscroll\n", "line 3"}, // combo flag on an edit
        {head + "slider 1 \"\" 1 2 3 4\n", "line 3"},           // unknown kind
        {head + "ltext 1 \"a\" 1 2 3 4\nltext 1 \"b\" 1 2 3 4\n", "line 4"}, // id twice
        {head + "ltext 70000 \"a\" 1 2 3 4\n", "line 3"},                    // id too large
        {head + "style popup floating\n", "line 3"},                         // unknown style
        {head + "font 0 \"Sans\"\n", "line 3"},                              // no size
        {head + "caption \"open\n", "line 3"},                               // quote left open
    };
    for (const Case& c : cases) {
        // A new template and error text for each case, so nothing parsed or reported earlier can
        // make a later case pass.
        CDialogTemplate tmpl;
        std::string strError;
        EXPECT_FALSE(CDialogTemplate::Parse(c.text, tmpl, strError)) << c.text;
        EXPECT_EQ(strError.rfind(c.pszLine, 0), 0u) << c.text << " -> " << strError;
    }
}

TEST(DialogTemplate, ControlsWithoutIdMayShareOneAndFlagsCombine) {
    CDialogTemplate tmpl;
    std::string strError;
    // A dash in place of the number means no ID. Two controls may both have it, whereas the same
    // real ID given twice is refused in the cases above. The empty text of the edit field is valid
    // too, as long as it is quoted.
    ASSERT_TRUE(CDialogTemplate::Parse("dialog 5 100 50\nfont 8 \"Sans\"\n"
                                       "ltext - \"a\" 1 2 3 4\nltext - \"b\" 1 2 3 4 group\n"
                                       "edittext 9 \"\" 0 0 10 10 number readonly notabstop\n",
                                       tmpl, strError))
        << strError;
    ASSERT_EQ(tmpl.m_controls.size(), 3u);
    // Exact equality shows that the three words are combined and that no other flag is added to
    // them.
    EXPECT_EQ(tmpl.m_controls[2].nFlags,
              CDialogTemplate::kNumber | CDialogTemplate::kReadOnly | CDialogTemplate::kNoTabStop);
}

TEST(DialogUnits, UnitsScaleWithTheFontAndNeighboursMeet) {
    // Fonts cannot be measured in Qt before an application object exists, so this has to precede
    // the first CDialogUnits.
    EnsureQtApplication();
    const CDialogUnits small(CDialogUnits::TemplateFont("MS Sans Serif", 8));
    const CDialogUnits large(CDialogUnits::TemplateFont("MS Sans Serif", 16));
    EXPECT_GT(large.BaseX(), small.BaseX());
    EXPECT_GT(large.BaseY(), small.BaseY());
    // Four horizontal units are one average character, eight vertical ones a line.
    EXPECT_EQ(small.X(400), small.BaseX() * 100);
    // 400 / 4 and 800 / 8 are both exactly 100, so rounding plays no part in these two checks.
    EXPECT_EQ(small.Y(800), small.BaseY() * 100);
    // Controls that touch in dialog units touch in pixels, whatever the rounding.
    for (int x = 0; x < 40; ++x) {
        // Edges have to be converted from their absolute position, not from a separately rounded
        // width. With a base of 6 pixels, unit 1 lies at 1.5 and three units are 4.5 wide. Rounded
        // up on their own they end at 2 + 5 = 7, while the neighbour at unit 4 starts at 6, an
        // overlap of one pixel.
        const QRect left = small.Rect(x, 0, 3, 3);
        const QRect right = small.Rect(x + 3, 0, 5, 3);
        // QRect::right() is the last column inside the rectangle, so the neighbour starts one
        // further on.
        ASSERT_EQ(left.right() + 1, right.left()) << x;
    }
}

} // namespace
