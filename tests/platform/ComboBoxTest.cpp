// The combo box's list messages over a QComboBox, with the system list's rules: items in the
// order added, no selection until one is set, and an out-of-range selection clears it.
#include "platform/windowing/ComboBox.h"
#include "platform/windowing/UiThread.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QWidget>

#include <memory>

namespace {

// Messages carry a string as a pointer packed into LPARAM. SendMessage is handled before it
// returns, so the text need only live through the call.
LPARAM Text(const char* psz) {
    return reinterpret_cast<LPARAM>(psz);
}

class ComboBoxTest : public ::testing::Test {
protected:
    // Qt needs its application object before any widget exists. The member is constructed before
    // this body runs, which works because the widget is made only in Create.
    ComboBoxTest() {
        EnsureQtApplication();
        m_combo.Create();
    }
    CComboBox m_combo;
};

TEST_F(ComboBoxTest, ItemsStayInTheOrderAddedAndNoneIsSelected) {
    // Adding answers with the new item's index. Zeta goes in before Alpha so that a sorting list
    // would fail.
    EXPECT_EQ(m_combo.SendMessage(CB_ADDSTRING, 0, Text("Zeta")), 0);
    EXPECT_EQ(m_combo.SendMessage(CB_ADDSTRING, 0, Text("Alpha")), 1);
    // The bytes C3 A9 are UTF-8 for an accented e. A hex escape swallows every hex digit after it,
    // so a letter from a to f could not follow directly in the same literal.
    EXPECT_EQ(m_combo.SendMessage(CB_ADDSTRING, 0, Text("M\xC3\xA9lodie")), 2);
    QComboBox* pControl = m_combo.Control();
    ASSERT_EQ(pControl->count(), 3);
    EXPECT_EQ(pControl->itemText(0), "Zeta");
    EXPECT_EQ(pControl->itemText(1), "Alpha");
    EXPECT_EQ(pControl->itemText(2), QString::fromUtf8("M\xC3\xA9lodie"));
    // A plain QComboBox selects the first item put into an empty list, so the class has to undo
    // that to report no selection.
    EXPECT_EQ(m_combo.SendMessage(CB_GETCURSEL), CB_ERR);

    EXPECT_EQ(m_combo.SendMessage(CB_RESETCONTENT), 0);
    EXPECT_EQ(pControl->count(), 0);
    EXPECT_EQ(m_combo.SendMessage(CB_ADDSTRING, 0, Text("Again")), 0);
}

TEST_F(ComboBoxTest, SelectionFollowsSetCurSelAndAnInvalidIndexClearsIt) {
    for (const char* psz : {"A", "B", "C"})
        m_combo.SendMessage(CB_ADDSTRING, 0, Text(psz));
    struct Case {
        WPARAM wIndex;
        LRESULT nResult;
        LRESULT nSelected;
    };
    // The cases run in order on one list of three items. Each invalid index follows a valid
    // selection, so there is something to clear: -1 comes after 0, and 3, one past the end, after
    // 1. Clearing with -1 also returns CB_ERR, so that result does not always mean a mistake.
    const Case cases[] = {
        {2, 2, 2}, {0, 0, 0},           {static_cast<WPARAM>(-1), CB_ERR, CB_ERR},
        {1, 1, 1}, {3, CB_ERR, CB_ERR},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_combo.SendMessage(CB_SETCURSEL, c.wIndex), c.nResult) << c.wIndex;
        EXPECT_EQ(m_combo.SendMessage(CB_GETCURSEL), c.nSelected) << c.wIndex;
    }
    // A selection survives adding items; emptying the list ends it.
    m_combo.SetCurSel(1);
    m_combo.AddString("D");
    EXPECT_EQ(m_combo.GetCurSel(), 1);
    m_combo.ResetContent();
    EXPECT_EQ(m_combo.GetCurSel(), CB_ERR);
}

// Create was never called, so even emptying the list, which otherwise returns 0, reports CB_ERR.
TEST(ComboBoxControl, WithoutAControlEveryMessageFails) {
    CComboBox combo;
    for (UINT message : {CB_RESETCONTENT, CB_ADDSTRING, CB_SETCURSEL, CB_GETCURSEL})
        EXPECT_EQ(combo.SendMessage(message, 0, Text("x")), CB_ERR) << message;
}

TEST(ComboBoxControl, AnAttachedControlOutlivesTheObjectAndAnOwnedOneDoesNot) {
    EnsureQtApplication();
    auto pDialog = std::make_unique<QWidget>();
    auto* pLaidOut = new QComboBox(pDialog.get());
    {
        CComboBox combo;
        combo.Attach(pLaidOut);
        combo.AddString("Kept");
    }
    // The attached control belongs to the dialog, so the wrapper's destructor must leave it and
    // its items alone.
    ASSERT_EQ(pDialog->findChildren<QComboBox*>().size(), 1);
    EXPECT_EQ(pLaidOut->itemText(0), "Kept");

    // QPointer turns null when its object is deleted, so the check after the block never touches
    // freed memory.
    QPointer<QComboBox> pMade;
    {
        CComboBox combo;
        // A control made by Create dies with the wrapper, even though it has a parent that would
        // delete it later.
        combo.Create(pDialog.get());
        pMade = combo.Control();
        ASSERT_FALSE(pMade.isNull());
    }
    EXPECT_TRUE(pMade.isNull());

    // The parent may go first, as a dialog's widget does before its members.
    CComboBox combo;
    combo.Create(pDialog.get());
    // Deleting the dialog deletes its child control too. The wrapper must notice, or Control would
    // return a dangling pointer and its destructor would delete the widget twice.
    pDialog.reset();
    EXPECT_EQ(combo.Control(), nullptr);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
}

} // namespace
