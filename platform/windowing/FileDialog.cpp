#include "platform/windowing/FileDialog.h"

#include "platform/windowing/AppTitle.h"
#include "platform/windowing/FileDialogPresenter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <optional>
#include <utility>

namespace {

IFileDialogPresenter* g_pPresenter = nullptr;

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

// The extension of a name filter's first pattern: "mid" for "Standard MIDI File (*.mid)".
QString FirstExtension(const QString& filter) {
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([^ ()*]+)"));
    return pattern.match(filter).captured(1);
}

// The first name filter whose patterns take the file's name, empty for none.
QString FilterOfName(const QStringList& filters, const QString& fileName) {
    static const QRegularExpression patterns(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QString name = QFileInfo(fileName).fileName();
    for (const QString& filter : filters) {
        const QString list = patterns.match(filter).captured(1);
        if (!list.isEmpty() && QDir::match(list, name))
            return filter;
    }
    return {};
}

} // namespace

IFileDialogPresenter* SetFileDialogPresenter(IFileDialogPresenter* pPresenter) {
    return std::exchange(g_pPresenter, pPresenter);
}

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const char* pszDefExt, const char* pszFileName,
                         DWORD dwFlags, const char* pszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog), m_strDefExt(pszDefExt), m_strFileName(pszFileName),
      m_dwFlags(dwFlags), m_strFilter(pszFilter), m_pParentWnd(pParentWnd) {}

int CFileDialog::DoModal() {
    if (g_pPresenter) {
        const std::optional<CString> path = g_pPresenter->Choose(*this);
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
    // A name typed without an extension takes the chosen type's, as it does on other desktops.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) {
                         const QString extension = FirstExtension(filter);
                         if (!extension.isEmpty())
                             dialog.setDefaultSuffix(extension);
                     });
    if (!m_strFileName.IsEmpty()) {
        const QString fileName = QString::fromStdString(m_strFileName.str());
        // A name given to start from shows under its own type (a song opened as a MIDI file is
        // saved as one unless another type is chosen).
        if (const QString filter = FilterOfName(filters, fileName); !filter.isEmpty()) {
            dialog.selectNameFilter(filter);
            const QString extension = FirstExtension(filter);
            if (!extension.isEmpty())
                dialog.setDefaultSuffix(extension);
        }
        dialog.selectFile(fileName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return IDCANCEL;
    m_strPathName = QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
    return IDOK;
}
