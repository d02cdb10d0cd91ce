// Answers the file dialogs of Open and Save without a screen and records what was asked: while a
// script lives, no dialog is shown; each takes the next scripted answer, a path or a cancel, or,
// when none is left, is recorded as unanswered and cancelled. Scripts nest; the innermost one
// answers.
//
// User-interface thread only.
#pragma once

#include "ui/SongFileDialog.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

class CFileDialogScript final : public ISongFileDialogPresenter {
public:
    struct Asked {
        SongFileRequest request;
        QWidget* pParent;
        bool bAnswered;
    };

    CFileDialogScript();
    ~CFileDialogScript();
    CFileDialogScript(const CFileDialogScript&) = delete;
    CFileDialogScript& operator=(const CFileDialogScript&) = delete;

    void ChoosePath(const std::string& strPath) { m_answers.emplace_back(strPath); }
    void Cancel() { m_answers.emplace_back(std::nullopt); }
    const std::vector<Asked>& AskedDialogs() const { return m_asked; }
    void Clear() { m_asked.clear(); }

    std::optional<std::string> Choose(QWidget* pParent, const SongFileRequest& request) override;

private:
    std::deque<std::optional<std::string>> m_answers;
    std::vector<Asked> m_asked;
    ISongFileDialogPresenter* m_pPrevious;
};
