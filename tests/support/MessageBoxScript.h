// Answers message boxes without a screen and records what was asked: while a script lives, no
// box is shown; each box takes the next scripted answer, or, when none is left, is recorded as
// unanswered and gets Cancel. Scripts nest; the innermost one answers.
//
// User-interface thread only.
#pragma once

#include "ui/MessageBox.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class CMessageBoxScript final : public IMessageBoxPresenter {
public:
    struct Asked {
        std::string text;
        EBoxKind kind;
        QWidget* pParent;
        bool bAnswered;
    };

    CMessageBoxScript();
    ~CMessageBoxScript();
    CMessageBoxScript(const CMessageBoxScript&) = delete;
    CMessageBoxScript& operator=(const CMessageBoxScript&) = delete;

    void Answer(EAnswer answer) { m_answers.push_back(answer); }
    // Runs as each box is asked, before it is answered: what the window shows meanwhile.
    void WhenAsked(std::function<void()> look) { m_look = std::move(look); }
    const std::vector<Asked>& AskedBoxes() const { return m_asked; }
    void Clear() { m_asked.clear(); }

    EAnswer Show(QWidget* pParent, const std::string& strText, EBoxKind kind,
                 const AnswerLabels& labels) override;

private:
    std::deque<EAnswer> m_answers;
    std::function<void()> m_look;
    std::vector<Asked> m_asked;
    IMessageBoxPresenter* m_pPrevious;
};
