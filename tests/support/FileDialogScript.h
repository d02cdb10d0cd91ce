// Answers file dialogs without a screen and records what was asked: while a script lives, no
// dialog is shown; each CFileDialog::DoModal takes the next scripted answer, a path or a cancel,
// or, when none is left, is recorded as unanswered and cancelled. Scripts nest; the innermost
// one answers.
//
// User-interface thread only.
#pragma once

#include "platform/system/CString.h"
#include "platform/system/WinTypes.h"
#include "platform/windowing/FileDialogPresenter.h"

#include <deque>
#include <optional>
#include <vector>

class CWnd;

class CFileDialogScript final : public IFileDialogPresenter {
public:
    struct Asked {
        bool bOpenFileDialog;
        CString strDefExt;
        CString strFileName;
        DWORD dwFlags;
        CString strFilter;
        CWnd* pParentWnd;
        bool bAnswered;
    };

    CFileDialogScript();
    ~CFileDialogScript();
    CFileDialogScript(const CFileDialogScript&) = delete;
    CFileDialogScript& operator=(const CFileDialogScript&) = delete;

    void ChoosePath(const CString& strPath) { m_answers.emplace_back(strPath); }
    void Cancel() { m_answers.emplace_back(std::nullopt); }
    const std::vector<Asked>& AskedDialogs() const { return m_asked; }
    void Clear() { m_asked.clear(); }

    // The scripted path, or nothing for a cancel.
    std::optional<CString> Choose(const CFileDialog& dialog) override;

private:
    std::deque<std::optional<CString>> m_answers;
    std::vector<Asked> m_asked;
    IFileDialogPresenter* m_pPrevious;
};
