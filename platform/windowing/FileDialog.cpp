#include "platform/windowing/FileDialog.h"

#include "platform/windowing/AppTitle.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QRegularExpression>
#include <QStringList>

namespace {

CFileDialogScript* g_pScript = nullptr;

// "Songs (*.song)|*.song;*.sng||" becomes the name filter "Songs (*.song *.sng)". A pattern
// list already shown in the description is replaced by the real one, so it appears once.
QStringList ToNameFilters(const CString& strFilter) {
    const QStringList parts = QString::fromStdString(strFilter.str()).split(u'|');
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString description = parts[i];
        description.remove(trailingPatterns);
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        filters << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    return filters;
}

} // namespace

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const char* pszDefExt, const char* pszFileName,
                         DWORD dwFlags, const char* pszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog), m_strDefExt(pszDefExt), m_strFileName(pszFileName),
      m_dwFlags(dwFlags), m_strFilter(pszFilter), m_pParentWnd(pParentWnd) {}

int CFileDialog::DoModal() {
    if (CFileDialogScript* pScript = CFileDialogScript::Active()) {
        const std::optional<CString> path = pScript->Take(*this);
        if (!path)
            return IDCANCEL;
        m_strPathName = *path;
        return IDOK;
    }
    return RunQtDialog();
}

int CFileDialog::RunQtDialog() {
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(AfxGetAppTitle()));
    dialog.setAcceptMode(m_bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode((m_bOpenFileDialog && (m_dwFlags & OFN_FILEMUSTEXIST))
                           ? QFileDialog::ExistingFile
                           : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(m_dwFlags & OFN_OVERWRITEPROMPT));
    dialog.setDefaultSuffix(QString::fromStdString(m_strDefExt.str()));
    const QStringList filters = ToNameFilters(m_strFilter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!m_strFileName.IsEmpty())
        dialog.selectFile(QString::fromStdString(m_strFileName.str()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return IDCANCEL;
    m_strPathName = QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
    return IDOK;
}

CFileDialogScript::CFileDialogScript() : m_pPrevious(g_pScript) {
    g_pScript = this;
}

CFileDialogScript::~CFileDialogScript() {
    g_pScript = m_pPrevious;
}

CFileDialogScript* CFileDialogScript::Active() {
    return g_pScript;
}

std::optional<CString> CFileDialogScript::Take(const CFileDialog& dialog) {
    const bool bAnswered = !m_answers.empty();
    m_asked.push_back({dialog.m_bOpenFileDialog != FALSE, dialog.m_strDefExt, dialog.m_strFileName,
                       dialog.m_dwFlags, dialog.m_strFilter, dialog.m_pParentWnd, bAnswered});
    if (!bAnswered)
        return std::nullopt;
    std::optional<CString> answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}
