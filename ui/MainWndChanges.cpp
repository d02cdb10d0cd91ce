// Unsaved changes: the title that shows them, the question before they could go, the autosave
// that keeps them while they are unsaved (and the notice when it no longer can), the recovery of
// an autosave a crash left behind, and the end on a signal.
#include "ui/MainWnd.h"

#include "core/InvalidFileError.h"
#include "file/SongFile.h"
#include "platform/system/StateFolder.h"
#include "platform/system/SystemError.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr const char* kSaveChangesQuestion = "Save changes to the song before closing?";
constexpr const char* kRecoverQuestion =
    "Vortiplex was not closed properly. Recover the song you were working on?";
constexpr const char* kRecoverFailure =
    "The song you were working on could not be recovered.\n\nIt may be corrupted in some way; "
    "alternatively, you may have run out of memory.";
// With their access keys: Alt+S, Alt+D, Alt+R.
constexpr AnswerLabels kSaveDiscard{"&Save", "&Discard"};
constexpr AnswerLabels kRecoverDiscard{"&Recover", "&Discard"};
constexpr const char* kStateFolderName = "Vortiplex";
constexpr const char* kAutosaveFailing =
    "Vortiplex can no longer keep your work in its autosave: %1.\n\nThe last autosave is kept as "
    "it was. Save the song to keep your changes.";
constexpr const char* kTitleSeparator = " - ";
constexpr char kModifiedMark = '*';

// "beat.Vortiplex* - Vortiplex 1.0": the file's name, its own bytes decoded as the file system
// encodes names; "Vortiplex 1.0*" for a song with no file.
QString Title(const std::string& strSongFile, bool bModified) {
    const QString mark = bModified ? QString(QChar::fromLatin1(kModifiedMark)) : QString();
    const QString main = QString::fromLatin1(kMainTitle);
    if (strSongFile.empty())
        return main + mark;
    const QString name =
        QFileInfo(QFile::decodeName(QByteArray::fromStdString(strSongFile))).fileName();
    return name + mark + QString::fromLatin1(kTitleSeparator) + main;
}
} // namespace

std::string CMainWnd::AutosaveFolder() {
    return UserStateFolder(kStateFolderName);
}

bool CMainWnd::AskToSaveChanges() {
    if (!IsModified())
        return true;
    switch (
        ShowMessageBox(this, kSaveChangesQuestion, EBoxKind::QuestionWithCancel, kSaveDiscard)) {
    case EAnswer::Yes:
        OnSaveSong();
        return !IsModified();
    case EAnswer::No:
        return true;
    default:
        return false;
    }
}

void CMainWnd::MarkUnchanged() {
    m_nSavedRevision = m_sequencer.LastChange();
    m_autosave.Remove();
}

void CMainWnd::MarkSavedAs(const std::string& strPath) {
    m_strSongPath = strPath;
    m_strSongFile = strPath;
    RememberRecentSong(strPath);
    MarkUnchanged();
}

void CMainWnd::ShowSavedState() {
    const bool bModified = IsModified();
    if (m_bShownModified == bModified && m_strShownSongFile == m_strSongFile)
        return;
    if (m_bShownModified != bModified && m_pSession)
        SessionModified(bModified);
    m_bShownModified = bModified;
    m_strShownSongFile = m_strSongFile;
    setWindowTitle(Title(m_strSongFile, bModified));
}

void CMainWnd::OnAutosaveTimer() {
    m_autosaveRetryTimer.stop();
    const Revision nNow = m_sequencer.LastChange();
    if (!IsModified() || m_autosave.WrittenRevision() == nNow)
        return;
    const std::vector<CLoop*> loops = m_sequencer.Bank().Loops();
    const CAutosave::Started started = m_autosave.Start(
        nNow, m_sequencer.Tempo(), m_sequencer.OutChannel(), m_sequencer.Program(), loops);
    if (started == CAutosave::Started::Preparing)
        m_autosaveRetryTimer.start(kAutosaveRetryMs);
    else if (!m_autosaveNewsTimer.isActive())
        m_autosaveNewsTimer.start(kAutosaveNewsMs);
}

void CMainWnd::OnAutosaveNewsTimer() {
    if (m_autosave.IsBusy())
        return;
    m_autosaveNewsTimer.stop();
    TellAutosaveNews();
}

// Told once for each run of failures: a notice closed by the user stays closed until the writes
// have worked again and then failed anew.
void CMainWnd::TellAutosaveNews() {
    switch (m_autosave.TakeNews()) {
    case CAutosave::News::Failing:
        m_autosaveNotice.Show(QString::fromLatin1(kAutosaveFailing)
                                  .arg(QString::fromStdString(m_autosave.FailureReason()))
                                  .toStdString());
        break;
    case CAutosave::News::Recovered:
        m_autosaveNotice.Hide();
        break;
    case CAutosave::News::None:
        break;
    }
}

void CMainWnd::WriteAutosaveNow() {
    // A write going may be of an older revision, and a bank of a new shape has its copy made on
    // the worker first: a few rounds at most, each waited out.
    constexpr int kRounds = 3;
    for (int nRound = 0; nRound < kRounds && !m_autosave.Path().empty(); ++nRound) {
        m_autosave.Wait();
        const Revision nNow = m_sequencer.LastChange();
        if (m_autosave.WrittenRevision() == nNow)
            return;
        const std::vector<CLoop*> loops = m_sequencer.Bank().Loops();
        if (m_autosave.Start(nNow, m_sequencer.Tempo(), m_sequencer.OutChannel(),
                             m_sequencer.Program(), loops) == CAutosave::Started::Writing) {
            m_autosave.Wait();
            return;
        }
    }
}

void CMainWnd::OfferRecovery() {
    if (!m_autosave.Exists())
        return;
    if (ShowMessageBox(this, kRecoverQuestion, EBoxKind::Question, kRecoverDiscard) !=
        EAnswer::Yes) {
        m_autosave.Remove();
        return;
    }
    m_sequencer.StopCurrentLoop();
    try {
        // As Open reads a song, but nothing is saved: the changes stay unsaved, and the autosave
        // stays until they are saved or let go.
        CSong song = CSongFile::Open(m_autosave.Path());
        ReplaceSong(song);
    } catch (const CInvalidFileError&) {
        ShowMessageBox(this, kRecoverFailure, EBoxKind::Warning);
    } catch (const CSystemError&) {
        ShowMessageBox(this, kRecoverFailure, EBoxKind::Warning);
    }
    InvalidateAll();
}

void CMainWnd::EndOnSignal() {
    if (m_bEndingOnSignal || m_bEnded)
        return;
    m_bEndingOnSignal = true;
    // Nothing sounds from here on, whatever else the end takes.
    m_sequencer.StopPlaying();
    if (IsModified())
        WriteAutosaveNow();
    // A modal dialog or box of ours holds its own event loop, and the window must outlive it:
    // every loop ends instead, and the application deletes the window after them, which ends it
    // as the close box does. So too for a window hidden in a session, whose close would end no
    // loop.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget() ||
        (m_pSession && isHidden()))
        QCoreApplication::exit(0);
    else
        close();
}
