// Modal dialogs from templates, driven headless: data exchange both ways, validation with the
// standard messages, OK, Cancel, Esc and the close box, messages while on screen, and the layout.
#include "platform/windowing/Dialog.h"
#include "platform/system/PostQueue.h"
#include "platform/system/WindowRegistry.h"
#include "platform/windowing/ComboBox.h"
#include "platform/windowing/DataExchange.h"
#include "platform/windowing/SpinButtonCtrl.h"
#include "platform/windowing/UiThread.h"
#include "platform/windowing/UpDownControl.h"
#include "platform/windowing/Wnd.h"
#include "support/DialogScript.h"
#include "support/MessageBoxScript.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// The template number and the control IDs below must match the settings template, because the
// exchange and the tests find the controls by these numbers.
constexpr UINT kSettingsTemplate = 131;
constexpr int kOutChannelEdit = 1021;
constexpr int kOutChannelSpin = 1022;
constexpr int kNoteEdit = 1025;
constexpr int kEchoBox = 1026;
constexpr int kOutputList = 1019;
constexpr UINT kPrivateMessage = 0x03C3;
// UDM_SETRANGE takes the upper limit in the low word and the lower limit in the high word: 0x0010
// is 16 and 0x0001 is 1.
constexpr LPARAM kChannelRange = 0x10010; // 1 to 16

// A dialog on the settings template with one field of each kind of exchange.
class CTestDlg : public CDialog {
public:
    CTestDlg() : CDialog(kSettingsTemplate) {}

    // The tests for cancelling leave this start value alone and expect to find 3 again afterwards.
    int m_nChannel = 3;
    int m_nNote = 0;
    BOOL m_bEcho = FALSE;
    CSpinButtonCtrl m_spin;
    CComboBox m_list;
    // Records the handlers in the order they run, so a test can check both what happened and how
    // often.
    std::vector<std::string> m_log;
    int m_nDestroys = 0;
    bool m_bControlsAtDestroy = false;

    // The same list of calls serves both directions, and pDX says whether values go to the
    // controls or come from them. The calls run from top to bottom, so a value is stored before
    // the check on the following line looks at it.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, kOutputList, m_list);
        DDX_Control(pDX, kOutChannelSpin, m_spin);
        DDX_Text(pDX, kOutChannelEdit, m_nChannel);
        // Has to stay directly behind the DDX_Text of its field: the check applies to the value
        // just taken, and on failure the focus goes to the edit field that was exchanged last.
        DDV_MinMaxInt(pDX, m_nChannel, 1, 16);
        DDX_Text(pDX, kNoteEdit, m_nNote);
        DDX_Check(pDX, kEchoBox, m_bEcho);
    }
    BOOL OnInitDialog() override {
        // The base call comes first because it runs the exchange that attaches m_spin and m_list.
        // The messages below would have no control to reach before that.
        CDialog::OnInitDialog();
        m_spin.SendMessage(UDM_SETRANGE, 0, kChannelRange);
        for (const char* pszName : {"First", "Second", "None (release MIDI devices)"})
            m_list.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pszName));
        // Selects "Second". A selection made by the program is not reported as a change, so the
        // log is still empty when the user's part begins.
        m_list.SendMessage(CB_SETCURSEL, 1);
        return TRUE;
    }
    // Logs before the base class validates, so an OK that is refused leaves an entry as well.
    void OnOK() override {
        m_log.push_back("ok");
        CDialog::OnOK();
    }
    void OnCancel() override {
        m_log.push_back("cancel");
        CDialog::OnCancel();
    }
    // Asks for a control at this point to show that the window's contents still exist while the
    // handler runs.
    void OnDestroy() override {
        ++m_nDestroys;
        m_bControlsAtDestroy = GetDlgItemWidget(kOutChannelEdit) != nullptr;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kPrivateMessage) {
            // Answered here without reaching the base class. The 7 is what the sender gets back.
            m_log.push_back("private " + std::to_string(lParam));
            return 7;
        }
        // The low word of wParam is the control and the high word the notification, so one
        // comparison checks both. The message still goes on to the base class afterwards.
        if (message == WM_COMMAND && wParam == MAKEWPARAM(kOutputList, CBN_SELCHANGE))
            m_log.push_back("selchange " + std::to_string(m_list.GetCurSel()));
        return CDialog::WindowProc(message, wParam, lParam);
    }
};

// Gives null when the ID is missing or belongs to another kind of control.
QLineEdit* Edit(CDialog& dlg, int nID) {
    return dynamic_cast<QLineEdit*>(dlg.GetDlgItemWidget(nID));
}

class DialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureQtApplication(); }

    // DoModal does not return until the dialog ends, so a test queues its steps here beforehand
    // and they run while the dialog is on screen. Answers to message boxes are queued in m_boxes
    // in the same way.
    CDialogScript m_script;
    CMessageBoxScript m_boxes;
};

TEST_F(DialogTest, FieldsShowInTheControlsAndOkTakesTheEditsBack) {
    CTestDlg dlg;
    dlg.m_nChannel = 9;
    dlg.m_nNote = 36;
    dlg.m_bEcho = TRUE;
    std::string strShownChannel, strShownNote;
    bool bShownEcho = false;
    // The step writes to locals of the test by reference. That works because it runs inside the
    // DoModal call below, while they still exist.
    m_script.Then([&](CDialog& d) {
        strShownChannel = Edit(d, kOutChannelEdit)->text().toStdString();
        strShownNote = Edit(d, kNoteEdit)->text().toStdString();
        bShownEcho = dynamic_cast<QCheckBox*>(d.GetDlgItemWidget(kEchoBox))->isChecked();
        // Spaces around the number are accepted: the field is expected to hold 12.
        Edit(d, kOutChannelEdit)->setText(" 12 ");
        // The box starts checked because m_bEcho is TRUE, so one click clears it.
        CDialogScript::Click(d, kEchoBox);
        CDialogScript::Click(d, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(strShownChannel, "9");
    EXPECT_EQ(strShownNote, "36");
    EXPECT_TRUE(bShownEcho);
    EXPECT_EQ(dlg.m_nChannel, 12);
    EXPECT_EQ(dlg.m_bEcho, FALSE);
    EXPECT_EQ(dlg.m_log, std::vector<std::string>{"ok"});
    ASSERT_EQ(m_script.ShownDialogs().size(), 1u);
    EXPECT_EQ(m_script.ShownDialogs()[0].nIDTemplate, kSettingsTemplate);
    EXPECT_EQ(m_script.ShownDialogs()[0].strCaption, "Alter MIDI input / output settings");
    EXPECT_TRUE(m_script.ShownDialogs()[0].bAnswered);
    EXPECT_TRUE(m_boxes.AskedBoxes().empty());
}

TEST_F(DialogTest, AnInvalidValueIsExplainedAndKeepsTheDialogOpen) {
    struct Case {
        const char* pszTyped;
        const char* pszMessage;
    };
    // The message depends on what is wrong. 17, 0 and -2 are integers outside the range. An empty
    // text, trailing letters and a number too large for an int are not accepted as integers at
    // all.
    const Case cases[] = {
        {"17", "Please enter an integer between 1 and 16."},
        {"0", "Please enter an integer between 1 and 16."},
        {"-2", "Please enter an integer between 1 and 16."},
        {"", "Please enter an integer."},
        {"4x", "Please enter an integer."},
        {"99999999999", "Please enter an integer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszTyped);
        // These hide the fixture's scripts, so the box counted below belongs to this case alone.
        CDialogScript script;
        CMessageBoxScript boxes;
        // Queued in advance, because the box opens inside the click on OK and has to be answered
        // before that click returns.
        boxes.Answer(IDOK);
        CTestDlg dlg;
        bool bOpenAfterOk = false;
        bool bEditHasFocus = false;
        script.Then([&](CDialog& d) {
            Edit(d, kOutChannelEdit)->setText(c.pszTyped);
            CDialogScript::Click(d, IDOK);
            bOpenAfterOk = d.IsOpen();
            bEditHasFocus = d.Window()->focusWidget() == d.GetDlgItemWidget(kOutChannelEdit);
            Edit(d, kOutChannelEdit)->setText("5");
            // Return presses the default button, OK. With the valid 5 the dialog closes, and the
            // log holds a second "ok".
            CDialogScript::PressKey(d, Qt::Key_Return);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_TRUE(bOpenAfterOk);
        EXPECT_TRUE(bEditHasFocus);
        ASSERT_EQ(boxes.AskedBoxes().size(), 1u);
        EXPECT_EQ(boxes.AskedBoxes()[0].text, c.pszMessage);
        // The icon is a value made of two bits, and the error and question icons have one of them
        // each. The masked result is therefore compared with the whole constant and not just
        // tested for being nonzero.
        EXPECT_EQ(boxes.AskedBoxes()[0].nType & MB_ICONWARNING, MB_ICONWARNING);
        EXPECT_EQ(dlg.m_nChannel, 5);
        EXPECT_EQ(dlg.m_log, (std::vector<std::string>{"ok", "ok"}));
    }
}

TEST_F(DialogTest, UpdateDataReportsFailureAndLeavesTheFieldAlone) {
    CTestDlg dlg;
    BOOL bTaken = TRUE;
    BOOL bShown = FALSE;
    m_boxes.Answer(IDOK);
    m_script.Then([&](CDialog& d) {
        Edit(d, kOutChannelEdit)->setText("40");
        bTaken = d.UpdateData(TRUE);
        // Showing does not validate: the 40 goes back into the control without a second message
        // box, as the count of one below confirms.
        bShown = d.UpdateData(FALSE);
        // Ends the dialog with a result directly, so neither OnOK nor OnCancel takes part.
        d.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(bTaken);
    EXPECT_TRUE(bShown);
    // The range is checked after the number is taken, as the exchange runs in order.
    EXPECT_EQ(dlg.m_nChannel, 40);
    EXPECT_EQ(m_boxes.AskedBoxes().size(), 1u);
    // Not on screen: nothing to exchange with.
    EXPECT_FALSE(dlg.UpdateData(TRUE));
}

TEST_F(DialogTest, EscTheCloseBoxAndCancelAllCancelAndTakeNothing) {
    // Three routes that must all lead through OnCancel exactly once, which the single log entry
    // checks.
    const std::vector<std::function<void(CDialog&)>> ways{
        [](CDialog& d) { CDialogScript::PressKey(d, Qt::Key_Escape); },
        [](CDialog& d) { d.Window()->close(); },
        [](CDialog& d) { CDialogScript::Click(d, IDCANCEL); },
    };
    for (std::size_t i = 0; i < ways.size(); ++i) {
        SCOPED_TRACE(i);
        CDialogScript script;
        CTestDlg dlg;
        script.Then([&](CDialog& d) {
            // Typed but not taken: after the cancel the member must still hold 3.
            Edit(d, kOutChannelEdit)->setText("11");
            ways[i](d);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(dlg.m_nChannel, 3);
        EXPECT_EQ(dlg.m_log, std::vector<std::string>{"cancel"});
        EXPECT_TRUE(script.ShownDialogs().at(0).bAnswered);
    }
}

TEST_F(DialogTest, TheFirstControlThatTakesTheFocusGetsItAndGroupBoxesStayBeneath) {
    CTestDlg dlg;
    bool bOkHasFocus = false;
    bool bListTakesItsClicks = false;
    bool bNoteIsTabStop = true;
    m_script.Then([&](CDialog& d) {
        // The OK button, first in the template; a pointer over the list reaches the list, not
        // the group box drawn around it.
        bOkHasFocus = d.Window()->focusWidget() == d.GetDlgItemWidget(IDOK);
        QWidget* pList = d.GetDlgItemWidget(kOutputList);
        QWidget* pAtList = d.Window()->childAt(pList->geometry().center());
        // childAt gives the innermost widget, which may be a part of the combo box, so a
        // descendant of the list counts as a hit too.
        bListTakesItsClicks = pAtList == pList || (pAtList && pList->isAncestorOf(pAtList));
        bNoteIsTabStop = d.GetDlgItemWidget(kNoteEdit)->focusPolicy() & Qt::TabFocus;
        d.EndDialog(IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(bOkHasFocus);
    EXPECT_TRUE(bListTakesItsClicks);
    EXPECT_FALSE(bNoteIsTabStop);
}

TEST_F(DialogTest, TheSpinControlStepsItsBuddyWithinItsRange) {
    CTestDlg dlg;
    // One below the upper limit, so the first step up reaches 16 and the second has to stay there
    // without wrapping round to 1.
    dlg.m_nChannel = 15;
    std::vector<std::string> seen;
    m_script.Then([&](CDialog& d) {
        auto* pUpDown = dynamic_cast<CUpDownControl*>(d.GetDlgItemWidget(kOutChannelSpin));
        QLineEdit* pEdit = Edit(d, kOutChannelEdit);
        const auto buttons = pUpDown->findChildren<QToolButton*>();
        // The order in which the two buttons are found is not relied on. The arrow tells which one
        // goes up.
        QToolButton* pUp =
            buttons.at(0)->arrowType() == Qt::UpArrow ? buttons.at(0) : buttons.at(1);
        QToolButton* pDown = pUp == buttons.at(0) ? buttons.at(1) : buttons.at(0);
        pUp->click();
        seen.push_back(pEdit->text().toStdString());
        pUp->click();
        seen.push_back(pEdit->text().toStdString());
        // Changes the text behind the spin control's back. The next step has to start from this 1,
        // not from the 16 reached before: down stays at 1, and up then gives 2.
        pEdit->setText("1");
        pDown->click();
        seen.push_back(pEdit->text().toStdString());
        // The arrow key has to arrive at the edit field, from where it steps the spin control just
        // as the button does.
        pEdit->setFocus();
        CDialogScript::PressKey(d, Qt::Key_Up);
        seen.push_back(pEdit->text().toStdString());
        seen.push_back(std::to_string(dlg.m_spin.GetPos()));
        CDialogScript::Click(d, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(seen, (std::vector<std::string>{"16", "16", "1", "2", "2"}));
    EXPECT_EQ(dlg.m_nChannel, 2);
    // Its dialog gone, the control object drives nothing and says so.
    EXPECT_EQ(dlg.m_spin.Control(), nullptr);
    EXPECT_EQ(dlg.m_spin.GetPos(), 0);
}

TEST_F(DialogTest, AListAttachedByExchangeReportsOnlyTheUsersChoice) {
    CTestDlg dlg;
    int nShownSelection = -1;
    m_script.Then([&](CDialog& d) {
        auto* pList = dynamic_cast<QComboBox*>(d.GetDlgItemWidget(kOutputList));
        nShownSelection = pList->currentIndex();
        // Done by the program, so it adds no log entry. It also fixes the starting point: from
        // index 0, two presses of Down give selections 1 and 2.
        dlg.m_list.SetCurSel(0);
        pList->setFocus();
        CDialogScript::PressKey(d, Qt::Key_Down);
        CDialogScript::PressKey(d, Qt::Key_Down);
        CDialogScript::PressKey(d, Qt::Key_Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(nShownSelection, 1);
    EXPECT_EQ(dlg.m_log, (std::vector<std::string>{"selchange 1", "selchange 2", "cancel"}));
    EXPECT_EQ(dlg.m_list.Control(), nullptr);
}

TEST_F(DialogTest, MessagesReachTheDialogByItsHandleOnlyWhileItIsOnScreen) {
    CTestDlg dlg;
    HWND hWnd = nullptr;
    LRESULT nResult = 0;
    m_script.Then([&](CDialog& d) {
        hWnd = d.GetSafeHwnd();
        // The value needs more than 16 bits, so the logged number would show it if lParam were cut
        // down on the way.
        nResult = ::SendMessage(hWnd, kPrivateMessage, 0, 0x403C90);
        d.EndDialog(IDOK);
    });
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    ASSERT_NE(hWnd, nullptr);
    EXPECT_EQ(nResult, 7);
    EXPECT_EQ(dlg.m_log, std::vector<std::string>{"private " + std::to_string(0x403C90)});
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
    // The handle is kept from the time on screen. Once the dialog is gone the registry must not
    // find a window for it.
    EXPECT_EQ(CWindowRegistry::Instance().Find(hWnd), nullptr);
    EXPECT_EQ(dlg.m_nDestroys, 1);
    EXPECT_TRUE(dlg.m_bControlsAtDestroy);
    EXPECT_EQ(dlg.Window(), nullptr);
}

TEST_F(DialogTest, ADialogLeftUnansweredIsCancelledAndRecorded) {
    CTestDlg first;
    CTestDlg second;
    // One step for two dialogs: the first uses it up, and the second finds none waiting and is
    // cancelled.
    m_script.Then([](CDialog& d) { CDialogScript::Click(d, IDOK); });
    EXPECT_EQ(first.DoModal(), IDOK);
    EXPECT_EQ(second.DoModal(), IDCANCEL);
    ASSERT_EQ(m_script.ShownDialogs().size(), 2u);
    EXPECT_TRUE(m_script.ShownDialogs()[0].bAnswered);
    EXPECT_FALSE(m_script.ShownDialogs()[1].bAnswered);
    // The same object runs again as often as it is asked.
    m_script.Then([](CDialog& d) { CDialogScript::PressKey(d, Qt::Key_Escape); });
    EXPECT_EQ(first.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, AMissingTemplateGivesMinusOneAndShowsNothing) {
    // The constructor takes the number as it is. The absence of a template comes to light in
    // DoModal, whose -1 cannot be confused with IDOK or IDCANCEL.
    CDialog dlg(4242);
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_TRUE(m_script.ShownDialogs().empty());
}

TEST_F(DialogTest, ADialogEndedWhileStartingNeverShows) {
    class CEndsAtOnce : public CDialog {
    public:
        CEndsAtOnce() : CDialog(kSettingsTemplate) {}
        BOOL OnInitDialog() override {
            CDialog::OnInitDialog();
            // Called after the controls are set up but before the dialog is on screen. DoModal has
            // to return this result without showing the window, so the script has nothing to
            // record.
            EndDialog(IDOK);
            return TRUE;
        }
    } dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(m_script.ShownDialogs().empty());
}

TEST_F(DialogTest, ControlsFitInsideTheDialogAndAFixedSizeFromTheFont) {
    CTestDlg dlg;
    QSize size;
    bool bAllInside = true;
    m_script.Then([&](CDialog& d) {
        size = d.Window()->size();
        const QRect client = d.Window()->rect();
        // Direct children only, because a widget's geometry is relative to its parent. That of a
        // nested widget could not be compared with the dialog's own rectangle.
        for (QWidget* pChild : d.Window()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            bAllInside = bAllInside && client.contains(pChild->geometry());
        // Every text reads whole: wrapped within its box, no line cut off.
        for (QLabel* pLabel : d.Window()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            // The height the text needs at the label's real width must not exceed the height that
            // the template gave the label.
            EXPECT_LE(pLabel->heightForWidth(pLabel->width()), pLabel->height())
                << pLabel->text().toStdString();
        }
        // Set VX_SCREENSHOT_DIR to keep a picture of the layout to look at.
        if (const char* pszDir = std::getenv("VX_SCREENSHOT_DIR")) {
            EXPECT_TRUE(CDialogScript::Grab(d).save(QString::fromUtf8(pszDir) + "/Dialog131.png"));
        }
        d.EndDialog(IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(bAllInside);
    // 205 x 116 dialog units: about 51 average characters by 14.5 lines.
    const QFontMetrics metrics(QFont("MS Sans Serif", 8));
    // Lower bounds, measured with font metrics instead of fixed pixels. Where the named face is
    // not installed Qt uses a substitute, and the limits follow that font.
    EXPECT_GT(size.width(), 40 * metrics.averageCharWidth());
    EXPECT_GT(size.height(), 12 * metrics.height());
}

} // namespace
