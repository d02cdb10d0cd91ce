// The one-shot information dialog: shown with the welcome text until the user ticks the box and
// presses OK, then never again; headless, with the settings in a sandbox.
#include "ui/OneShotDlg.h"
#include "support/DialogScript.h"
#include "support/ProfileSandbox.h"
#include "ui/SequencerApp.h"
#include "ui/Settings.h"
#include "ui/StringTable.h"

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

constexpr int kWelcome = 1;
constexpr int kOtherText = 57344;
// Differs from the values these tests store (1, 2, -1, 255 and 0), so an absent entry can't be
// mistaken for a stored 0.
constexpr int kMissing = -12345;

// Controls are found by object name, which is the control id in decimal. The result is null when
// no such widget exists or it isn't a check box, and the callers dereference it unchecked.
QCheckBox* Box(QDialog& dlg) {
    return dynamic_cast<QCheckBox*>(
        dlg.findChild<QWidget*>(QString::number(COneShotDlg::IDC_DONT_SHOW)));
}

// GoogleTest builds a new fixture for each test, so neither stored values nor the list of shown
// dialogs carry over from one test to the next.
class OneShotDlgTest : public ::testing::Test {
protected:
    // The value as stored, kMissing when there is none; read from the file itself.
    int Stored(int nTextId) const {
        QSettings file(QString::fromStdString(m_sandbox.FileName()), QSettings::IniFormat);
        // The text id is the key within the section, so the welcome is at "One-shot
        // information/1". An entry that isn't a number reads as 0, not as kMissing.
        return file.value("One-shot information/" + QString::number(nTextId), kMissing).toInt();
    }
    static void Store(int nTextId, int nValue) {
        // Keeps the characters behind c_str() alive until Write returns.
        const std::string strName = std::to_string(nTextId);
        CSettings().Write(IntSetting{COneShotDlg::kSection, strName.c_str(), 0}, nValue);
    }
    std::size_t Shown() const { return m_script.ShownDialogs().size(); }

    CProfileSandbox m_sandbox;
    CDialogScript m_script;
};

TEST_F(OneShotDlgTest, TheWelcomeShowsUntickedAndOkUntickedWritesNothingSoItShowsAgain) {
    std::string strShownText;
    bool bTicked = true;
    // Given before DoModal, which returns only once the dialog is answered. The step runs while
    // the dialog is open, so it copies what it sees into locals that are checked afterwards.
    m_script.Then([&](QDialog& d) {
        auto* pText =
            dynamic_cast<QLabel*>(d.findChild<QWidget*>(QString::number(COneShotDlg::IDC_TEXT)));
        strShownText = pText->text().toStdString();
        bTicked = Box(d)->isChecked();
        CDialogScript::Click(d, "1");
    });
    COneShotDlg dlg(kWelcome, nullptr);
    EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
    EXPECT_EQ(strShownText, CStringTable::Text(kWelcome));
    EXPECT_FALSE(bTicked);
    // OK without the tick leaves no entry at all, not a 0.
    EXPECT_EQ(Stored(kWelcome), kMissing);
    EXPECT_EQ(Shown(), 1u);
    EXPECT_EQ(m_script.ShownDialogs()[0].strCaption, "For your information...");

    // The next start.
    m_script.Then([](QDialog& d) { CDialogScript::Click(d, "1"); });
    COneShotDlg again(kWelcome, nullptr);
    EXPECT_EQ(again.DoModal(), QDialog::Accepted);
    EXPECT_EQ(Shown(), 2u);
}

TEST_F(OneShotDlgTest, TickedAndOkWritesOneAndTheNextStartShowsNothing) {
    m_script.Then([](QDialog& d) {
        CDialogScript::Click(*Box(d));
        CDialogScript::Click(d, "1");
    });
    COneShotDlg dlg(kWelcome, nullptr);
    EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
    EXPECT_EQ(Stored(kWelcome), 1);
    EXPECT_EQ(Shown(), 1u);

    // The next run, over the same settings.
    COneShotDlg next(kWelcome, nullptr);
    // Already true before DoModal: the constructor reads the stored value.
    EXPECT_TRUE(next.m_bDontShow);
    // The caller gets the same result as from a click on OK, though no dialog opened and no step
    // was given to answer one.
    EXPECT_EQ(next.DoModal(), QDialog::Accepted);
    EXPECT_EQ(Shown(), 1u);
    // Each text keeps its own promise.
    EXPECT_FALSE(COneShotDlg(kOtherText, nullptr).m_bDontShow);
}

TEST_F(OneShotDlgTest, AnyNonZeroValueKeepsItAwayAndZeroDoesNot) {
    const struct {
        int nStored;
        bool bShows;
    } cases[] = {{1, false}, {2, false}, {-1, false}, {255, false}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nStored);
        Store(kWelcome, c.nStored);
        // The list of shown dialogs grows through the whole loop, so each case counts from here:
        // the first four add 0 and the stored 0 adds 1.
        const std::size_t nBefore = Shown();
        // Given in every case, even where no dialog opens to use it. The steps are identical, so
        // it doesn't matter which of them answers the last case.
        m_script.Then([](QDialog& d) { CDialogScript::Click(d, "1"); });
        COneShotDlg dlg(kWelcome, nullptr);
        EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
        EXPECT_EQ(Shown() - nBefore, c.bShows ? 1u : 0u);
        // The value stays as stored: 255 isn't turned into 1, and OK without the tick leaves the 0
        // in place.
        EXPECT_EQ(Stored(kWelcome), c.nStored);
    }
}

TEST_F(OneShotDlgTest, TickedAndEscOrTheCloseBoxWritesNothing) {
    m_script.Then([](QDialog& d) {
        // Ticked first, so that a dialog which saved the box on any way out would be caught here.
        CDialogScript::Click(*Box(d));
        CDialogScript::PressKey(d, Qt::Key_Escape);
    });
    COneShotDlg esc(kWelcome, nullptr);
    EXPECT_EQ(esc.DoModal(), QDialog::Rejected);
    EXPECT_EQ(Stored(kWelcome), kMissing);

    m_script.Then([](QDialog& d) {
        CDialogScript::Click(*Box(d));
        d.close();
    });
    COneShotDlg closed(kWelcome, nullptr);
    EXPECT_EQ(closed.DoModal(), QDialog::Rejected);
    EXPECT_EQ(Stored(kWelcome), kMissing);
    // The second dialog appeared because Esc had stored nothing.
    EXPECT_EQ(Shown(), 2u);
    EXPECT_TRUE(m_script.ShownDialogs()[1].bAnswered);
}

TEST_F(OneShotDlgTest, ASecondOneWhileOneIsOnScreenReturnsOkAtOnce) {
    int nSecond = 0;
    bool bShowingDuring = false;
    bool bShowingAfterSecond = false;
    m_script.Then([&](QDialog& d) {
        bShowingDuring = g_bOneShotShowing;
        // Made inside the first one's DoModal. It has another text with nothing stored for it, so
        // only the dialog already on screen can keep it away.
        COneShotDlg second(kOtherText, nullptr);
        nSecond = second.DoModal();
        // The early return must leave the flag set, since it still stands for the first dialog.
        bShowingAfterSecond = g_bOneShotShowing;
        CDialogScript::Click(d, "1");
    });
    // The flag is global and outlives a test; left set, it would make the first dialog return at
    // once too.
    EXPECT_FALSE(g_bOneShotShowing);
    COneShotDlg first(kWelcome, nullptr);
    EXPECT_EQ(first.DoModal(), QDialog::Accepted);
    EXPECT_EQ(nSecond, QDialog::Accepted);
    EXPECT_TRUE(bShowingDuring);
    EXPECT_TRUE(bShowingAfterSecond);
    EXPECT_FALSE(g_bOneShotShowing);
    EXPECT_EQ(Shown(), 1u);
}

// The welcome text must read whole: every line wrapped inside its box, nothing cut off. Set
// VX_SCREENSHOT_DIR to keep a picture of it to look at.
TEST_F(OneShotDlgTest, TheWelcomeTextFitsItsBoxAndReadsWhole) {
    // Should the step never run, these zeros would pass the two "at most" checks; bWrapped, the
    // strict check on OK and the null picture would still fail.
    int nTextNeeds = 0, nTextHas = 0, nBoxNeeds = 0, nBoxHas = 0, nOkNeeds = 0, nOkHas = 0;
    bool bWrapped = false;
    QImage picture;
    m_script.Then([&](QDialog& d) {
        auto* pText =
            dynamic_cast<QLabel*>(d.findChild<QWidget*>(QString::number(COneShotDlg::IDC_TEXT)));
        bWrapped = pText->wordWrap();
        // The height the wrapped text takes at the label's actual width, to compare with the
        // height it was given.
        nTextNeeds = pText->heightForWidth(pText->width());
        nTextHas = pText->height();
        nBoxNeeds = Box(d)->sizeHint().width();
        nBoxHas = Box(d)->width();
        auto* pOk = dynamic_cast<QPushButton*>(d.findChild<QWidget*>(QStringLiteral("1")));
        // The width of the caption alone, without the button's frame, hence the strict comparison
        // below.
        nOkNeeds = pOk->fontMetrics().horizontalAdvance(pOk->text());
        nOkHas = pOk->width();
        picture = d.grab().toImage();
        CDialogScript::Click(d, "1");
    });
    COneShotDlg dlg(kWelcome, nullptr);
    ASSERT_EQ(dlg.DoModal(), QDialog::Accepted);
    EXPECT_TRUE(bWrapped);
    EXPECT_LE(nTextNeeds, nTextHas);
    EXPECT_LE(nBoxNeeds, nBoxHas);
    EXPECT_LT(nOkNeeds, nOkHas);
    ASSERT_FALSE(picture.isNull());
    if (const char* pszDir = std::getenv("VX_SCREENSHOT_DIR")) {
        // Saving fails, and the test with it, when the folder doesn't exist.
        EXPECT_TRUE(picture.save(QString::fromUtf8(pszDir) + "/OneShotDlg.png", "PNG"));
    }
}

} // namespace
