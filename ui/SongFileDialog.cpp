/*
 * Settles what a file dialog shows before any window opens, then shows it. Request turns the last
 * song's path into folder, offered name and type, and ChooseSongFile passes that to the installed
 * presenter or else to Qt's dialog. The filter texts also supply the extensions: the helpers parse
 * them to find the type for a name and the suffix for a type.
 */
#include "ui/SongFileDialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include <utility>

namespace {

// Not owned: whoever installs a presenter keeps it alive until another, or null, takes its place.
ISongFileDialogPresenter* g_pPresenter = nullptr;

constexpr const char* kOpenTitle = "Open song";
constexpr const char* kSaveTitle = "Save song";
constexpr const char* kSongFilter = "Vortiplex songs (*.Vortiplex)";
constexpr const char* kSmfFilter = "Standard MIDI Files (*.mid *.midi)";

QStringList Filters() {
    return {QString::fromLatin1(kSongFilter), QString::fromLatin1(kSmfFilter)};
}

// The extension of a filter's first pattern: "mid" for "Standard MIDI Files (*.mid *.midi)".
QString FirstExtension(const QString& filter) {
    // A filter without such a pattern gives an empty suffix.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([^ ()*]+)"));
    return pattern.match(filter).captured(1);
}

// The first filter whose patterns take the file's name; the first filter for none.
QString FilterOfName(const QStringList& filters, const QString& fileName) {
    // Anchored at the end, so parentheses earlier in a filter's text are not taken for its
    // patterns.
    static const QRegularExpression patterns(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    for (const QString& filter : filters) {
        const QStringList list = patterns.match(filter).captured(1).split(u' ', Qt::SkipEmptyParts);
        // QDir::match ignores case: TUNE.MIDI fails *.Vortiplex and *.mid, then matches *.midi and
        // gets the second filter.
        for (const QString& glob : list)
            if (QDir::match(glob, fileName))
                return filter;
    }
    return filters.value(0);
}

SongFileRequest Request(bool bOpen, const std::string& strLastSong) {
    SongFileRequest request;
    request.bOpen = bOpen;
    request.strTitle = QString::fromLatin1(bOpen ? kOpenTitle : kSaveTitle);
    request.filters = Filters();
    request.strSelectedFilter = request.filters.front();
    const QFileInfo last(QFile::decodeName(QByteArray::fromStdString(strLastSong)));
    // The empty path is tested by itself, since QFileInfo places a name without a folder in the
    // current directory, which would pass as existing.
    request.strFolder =
        !strLastSong.empty() && last.dir().exists() ? last.absolutePath() : QDir::homePath();
    if (!bOpen && !strLastSong.empty()) {
        request.strFileName = last.fileName();
        // A song opened as a MIDI file is saved as one unless another type is chosen.
        request.strSelectedFilter = FilterOfName(request.filters, last.fileName());
    }
    return request;
}

std::optional<std::string> RunQtDialog(QWidget* pParent, const SongFileRequest& request) {
    QFileDialog dialog(pParent, request.strTitle, request.strFolder);
    dialog.setAcceptMode(request.bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(request.bOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(request.filters);
    dialog.selectNameFilter(request.strSelectedFilter);
    // Set by hand for the type shown first, because the connection below only follows later
    // changes.
    dialog.setDefaultSuffix(FirstExtension(request.strSelectedFilter));
    // A name typed without an extension takes the chosen type's, as it does on other desktops.
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog](const QString& filter) { dialog.setDefaultSuffix(FirstExtension(filter)); });
    if (!request.strFileName.isEmpty())
        dialog.selectFile(request.strFileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // Reverses the decodeName in Request, so the path returned can serve as the next strLastSong.
    return QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
}

} // namespace

SongFileRequest OpenSongRequest(const std::string& strLastSong) {
    return Request(true, strLastSong);
}

SongFileRequest SaveSongRequest(const std::string& strLastSong) {
    return Request(false, strLastSong);
}

std::optional<std::string> ChooseSongFile(QWidget* pParent, const SongFileRequest& request) {
    if (g_pPresenter)
        return g_pPresenter->Choose(pParent, request);
    return RunQtDialog(pParent, request);
}

// Returns the presenter replaced, null for none, so that the caller can put it back.
ISongFileDialogPresenter* SetSongFileDialogPresenter(ISongFileDialogPresenter* pPresenter) {
    return std::exchange(g_pPresenter, pPresenter);
}
