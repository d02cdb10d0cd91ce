/*
 * Installs itself as the song file dialogs' presenter, then records each request and answers it
 * from a queue.
 */
#include "support/FileDialogScript.h"

CFileDialogScript::CFileDialogScript() : m_pPrevious(SetSongFileDialogPresenter(this)) {}

// Nested scripts must end in reverse order of creation, since each puts back the presenter it
// replaced.
CFileDialogScript::~CFileDialogScript() {
    SetSongFileDialogPresenter(m_pPrevious);
}

std::optional<std::string> CFileDialogScript::Choose(QWidget* pParent,
                                                     const SongFileRequest& request) {
    const bool bAnswered = !m_answers.empty();
    m_asked.push_back({request, pParent, bAnswered});
    if (!bAnswered)
        return std::nullopt;
    // May itself be empty: a scripted cancel, recorded as answered.
    std::optional<std::string> answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}
