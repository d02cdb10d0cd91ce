/*
 * Acts as the message box presenter for its lifetime, logging each box before taking the oldest
 * queued answer, then reinstates the presenter it displaced.
 */
#include "support/MessageBoxScript.h"

CMessageBoxScript::CMessageBoxScript() : m_pPrevious(SetMessageBoxPresenter(this)) {}

CMessageBoxScript::~CMessageBoxScript() {
    SetMessageBoxPresenter(m_pPrevious);
}

int CMessageBoxScript::Show(const std::string& text, UINT nType) {
    const bool bAnswered = !m_answers.empty();
    m_asked.push_back({text, nType, bAnswered});
    if (!bAnswered)
        return IDCANCEL;
    const int nAnswer = m_answers.front();
    m_answers.pop_front();
    return nAnswer;
}
