// The song-file commands: Open and Save, each through its file dialog, every failure told; a
// Standard MIDI File is the second type of both.
#include "ui/MainWnd.h"

#include "core/InvalidFileError.h"
#include "file/BankFile.h"
#include "file/SongFile.h"
#include "platform/system/Exception.h"
#include "platform/windowing/FileDialog.h"
#include "platform/windowing/MessageBox.h"

#include <filesystem>
#include <vector>

namespace {
constexpr const char* kOpenSongQuestion = "If there is any data already in memory, it will be "
                                          "removed.\n\nAre you sure you want to continue?";
constexpr const char* kOpenSongFailure =
    "The file could not be opened.\n\nIt may be corrupted in some way; alternatively, you may "
    "have run out of memory or disk space.";
constexpr const char* kSaveSongFailure =
    "The file could not be saved.\n\nYou may have run out of disk space, or not correctly "
    "inserted a removable disk.";
constexpr const char* kReplaceQuestion = "%s already exists.\n\nDo you want to replace it?";
constexpr DWORD kOpenSongFlags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
constexpr DWORD kSaveSongFlags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOREADONLYRETURN;

bool FileExists(const CString& strPath) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(strPath.c_str(), error));
}
} // namespace

void CMainWnd::OnOpenSong() {
    if (!ConfirmOpen())
        return;
    CFileDialog dialog(TRUE, kSongExtension, nullptr, kOpenSongFlags, kBankFilter, this);
    if (dialog.DoModal() == IDCANCEL)
        return;
    OpenSong(CBankFile::FixExtension(dialog.GetPathName()));
}

bool CMainWnd::ConfirmOpen() {
    if (!AskToSaveChanges())
        return false;
    if (AfxMessageBox(kOpenSongQuestion, MB_ICONQUESTION | MB_YESNO) != IDYES)
        return false;
    m_sequencer.StopCurrentLoop();
    return true;
}

void CMainWnd::OpenSong(const CString& strPath) {
    // Another program's file that cannot be read leaves the bank as it was.
    const bool bSmf = CBankFile::TypeToRead(strPath) == EBankFileType::Smf;
    try {
        // Read whole into loops of their own: the bank is replaced only once all of it is there.
        CSong song = CBankFile::Open(strPath);
        ReplaceSong(song);
        MarkSavedAs(strPath);
        TellLeftOut(song);
    } catch (const CInvalidFileError& error) {
        bSmf ? TellOpenFailed(error.what()) : OnOpenFailed(error.what());
    } catch (const CException&) {
        bSmf ? TellOpenFailed(kOpenSongFailure) : OnOpenFailed(kOpenSongFailure);
    }
    InvalidateAll();
}

void CMainWnd::ReplaceSong(CSong& song) {
    m_sequencer.ReplaceSong(song.m_nTempo, song.m_nOutChannel, song.m_nProgram,
                            std::move(song.m_apLoops));
    m_history.Clear();
    m_loopViews.KeepOnly(m_sequencer.Bank());
    CurrentView().UpdateScrollBars();
}

void CMainWnd::OnOpenFailed(const char* pszMessage) {
    TellOpenFailed(pszMessage);
    // The changes were asked about before the file was chosen: New asks its own question.
    NewSong(false);
}

void CMainWnd::TellOpenFailed(const char* pszMessage) {
    AfxMessageBox(pszMessage, MB_ICONWARNING);
}

void CMainWnd::TellLeftOut(const CSong& song) {
    const CString strLeftOut = CBankFile::LeftOutMessage(song);
    if (!strLeftOut.IsEmpty())
        AfxMessageBox(strLeftOut.str(), MB_ICONWARNING);
}

void CMainWnd::OnSaveSong() {
    // Starts where the last song opened or saved is, with its name.
    CFileDialog dialog(FALSE, kSongExtension,
                       m_strSongPath.IsEmpty() ? nullptr : m_strSongPath.c_str(), kSaveSongFlags,
                       kBankFilter, this);
    if (dialog.DoModal() == IDCANCEL)
        return;
    const CString strChosen = dialog.GetPathName();
    const CString strPath = CBankFile::FixExtension(strChosen);
    // The dialog asked about replacing the name it was given; a different name, once fixed up,
    // may be another song.
    if (!(strPath == strChosen) && FileExists(strPath)) {
        CString strQuestion;
        strQuestion.Format(kReplaceQuestion, strPath.c_str());
        if (AfxMessageBox(strQuestion.str(), MB_ICONQUESTION | MB_YESNO) != IDYES)
            return;
    }
    const std::vector<CLoop*> loops = m_sequencer.Bank().Loops();
    try {
        CBankFile::Save(strPath, *CBankFile::TypeOfName(strPath), m_sequencer.Tempo(),
                        m_sequencer.OutChannel(), m_sequencer.Program(), loops);
        MarkSavedAs(strPath);
    } catch (const CException&) {
        AfxMessageBox(kSaveSongFailure, MB_ICONERROR);
    }
}
