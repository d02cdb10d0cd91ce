// The one-shot information dialog: a text from the string table, shown until the user ticks
// "Don't show this again" and presses OK; from then on it never shows again for that user. The
// dialog decides for itself whether to show: a caller constructs it with a string id and calls
// DoModal.
//
// The promise is kept in the settings, section "One-shot information", one value per text, named
// by the text's string id in decimal. A non-zero value keeps the text hidden; only 1 is written.
//
// User-interface thread only.
#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;

// Set exactly while a one-shot dialog's modal loop runs, so that a second one never opens on top.
extern bool g_bOneShotShowing;

class COneShotDlg : public QDialog {
public:
    static constexpr int IDD = 132;
    static constexpr int IDC_DONT_SHOW = 1003;
    static constexpr int IDC_TEXT = 1004;
    static constexpr const char* kSection = "One-shot information";
    static constexpr const char* kCaption = "For your information...";

    // Over pParent (null: the screen's middle).
    COneShotDlg(int nTextId, QWidget* pParent);

    // Accepted at once, showing nothing, when the text is switched off or another one-shot
    // dialog is on screen; otherwise the dialog's own result.
    int DoModal();
    // Keeps the promise when the box is ticked, then ends the dialog.
    void accept() override;

    std::string m_strText;
    bool m_bDontShow = false;
    int m_nTextId;

private:
    std::string ValueName() const;

    QLabel* m_pText;
    QCheckBox* m_pDontShow;
};
