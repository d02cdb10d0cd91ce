/*
 * Construction swaps the script in as presenter and destruction puts back the one it replaced, so
 * nested scripts must end in reverse order.
 */
#include "support/MessageBoxScript.h"

CMessageBoxScript::CMessageBoxScript() : m_pPrevious(SetMessageBoxPresenter(this)) {}

CMessageBoxScript::~CMessageBoxScript() {
    SetMessageBoxPresenter(m_pPrevious);
}

EAnswer CMessageBoxScript::Show(QWidget* pParent, const std::string& strText, EBoxKind kind,
                                const AnswerLabels& /*labels*/) {
    // Runs before the queue is checked, so an Answer given here can still serve this box.
    if (m_look)
        m_look();
    const bool bAnswered = !m_answers.empty();
    m_asked.push_back({strText, kind, pParent, bAnswered});
    if (!bAnswered)
        return EAnswer::Cancel;
    const EAnswer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}
