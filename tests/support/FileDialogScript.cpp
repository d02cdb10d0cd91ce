/*
 * Stands in as the file dialog presenter, recording each request before answering it from the
 * front of a queue, and reinstates the previous presenter at its end.
 */
#include "support/FileDialogScript.h"

#include "platform/windowing/FileDialog.h"

CFileDialogScript::CFileDialogScript() : m_pPrevious(SetFileDialogPresenter(this)) {}

CFileDialogScript::~CFileDialogScript() {
    SetFileDialogPresenter(m_pPrevious);
}

std::optional<CString> CFileDialogScript::Choose(const CFileDialog& dialog) {
    const bool bAnswered = !m_answers.empty();
    m_asked.push_back({dialog.m_bOpenFileDialog != FALSE, dialog.m_strDefExt, dialog.m_strFileName,
                       dialog.m_dwFlags, dialog.m_strFilter, dialog.m_pParentWnd, bAnswered});
    // The caller sees the same as for a scripted cancel; only bAnswered tells them apart.
    if (!bAnswered)
        return std::nullopt;
    std::optional<CString> answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}
