#include "platform/windowing/MessageBox.h"

#include "platform/windowing/AppTitle.h"

#include <QApplication>
#include <QMessageBox>

namespace {
CMessageBoxScript* g_pScript = nullptr;

constexpr UINT kButtonMask = 0x000F;
constexpr UINT kIconMask = 0x00F0;
} // namespace

CMessageBoxScript::CMessageBoxScript() : m_pPrevious(g_pScript) {
    g_pScript = this;
}

CMessageBoxScript::~CMessageBoxScript() {
    g_pScript = m_pPrevious;
}

CMessageBoxScript* CMessageBoxScript::Active() {
    return g_pScript;
}

int CMessageBoxScript::Take(const std::string& text, UINT nType) {
    const bool bAnswered = !m_answers.empty();
    m_asked.push_back({text, nType, bAnswered});
    if (!bAnswered)
        return IDCANCEL;
    const int nAnswer = m_answers.front();
    m_answers.pop_front();
    return nAnswer;
}

int AfxMessageBox(const std::string& text, UINT nType) {
    if (CMessageBoxScript* pScript = CMessageBoxScript::Active())
        return pScript->Take(text, nType);

    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (nType & kIconMask) {
    case MB_ICONERROR:
        icon = QMessageBox::Critical;
        break;
    case MB_ICONQUESTION:
        icon = QMessageBox::Question;
        break;
    case MB_ICONWARNING:
        icon = QMessageBox::Warning;
        break;
    default:
        break;
    }
    const bool bYesNo = (nType & kButtonMask) == MB_YESNO;
    QMessageBox box(icon, QString::fromStdString(AfxGetAppTitle()), QString::fromStdString(text),
                    bYesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok,
                    QApplication::activeWindow());
    const int nResult = box.exec();
    if (!bYesNo)
        return IDOK;
    return nResult == QMessageBox::Yes ? IDYES : IDNO;
}
