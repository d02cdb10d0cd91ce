// Answers message boxes without a screen and records what was asked: while a script lives, no
// box is shown; each AfxMessageBox takes the next scripted answer, or, when none is left, is
// recorded as unanswered and gets IDCANCEL. Scripts nest; the innermost one answers.
//
// User-interface thread only.
#pragma once

#include "platform/windowing/MessageBoxPresenter.h"

#include <deque>
#include <string>
#include <vector>

class CMessageBoxScript final : public IMessageBoxPresenter {
public:
    struct Asked {
        std::string text;
        UINT nType;
        bool bAnswered;
    };

    CMessageBoxScript();
    ~CMessageBoxScript();
    CMessageBoxScript(const CMessageBoxScript&) = delete;
    CMessageBoxScript& operator=(const CMessageBoxScript&) = delete;

    void Answer(int nAnswer) { m_answers.push_back(nAnswer); }
    const std::vector<Asked>& AskedBoxes() const { return m_asked; }
    void Clear() { m_asked.clear(); }

    int Show(const std::string& text, UINT nType) override;

private:
    std::deque<int> m_answers;
    std::vector<Asked> m_asked;
    IMessageBoxPresenter* m_pPrevious;
};
