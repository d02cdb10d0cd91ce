// The song-file commands: Open and Save, each through its file dialog, every failure told; a
// Standard MIDI File is the second type of both.
#include "ui/MainWnd.h"

#include "core/InvalidFileError.h"
#include "file/BankFile.h"
#include "file/SongFile.h"
#include "platform/system/SystemError.h"
#include "ui/MessageBox.h"
#include "ui/SongFileDialog.h"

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
constexpr const char* kReplaceQuestion = " already exists.\n\nDo you want to replace it?";

bool FileExists(const std::string& strPath) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(strPath, error));
}
} // namespace

void CMainWnd::OnOpenSong() {
    if (!ConfirmOpen())
        return;
    const std::optional<std::string> path = ChooseSongFile(this, OpenSongRequest(m_strSongPath));
    if (!path)
        return;
    OpenSong(CBankFile::FixExtension(*path));
}

void CMainWnd::OnOpenRecentSong(const std::string& strPath) {
    if (ConfirmOpen())
        OpenSong(strPath);
}

bool CMainWnd::ConfirmOpen() {
    if (!AskToSaveChanges())
        return false;
    if (ShowMessageBox(this, kOpenSongQuestion, EBoxKind::Question) != EAnswer::Yes)
        return false;
    m_sequencer.StopCurrentLoop();
    return true;
}

void CMainWnd::OpenSong(const std::string& strPath) {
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
    } catch (const CSystemError&) {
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
    TellAccessibleValues();
}

void CMainWnd::OnOpenFailed(const char* pszMessage) {
    TellOpenFailed(pszMessage);
    // The changes were asked about before the file was chosen: New asks its own question.
    NewSong(false);
}

void CMainWnd::TellOpenFailed(const char* pszMessage) {
    ShowMessageBox(this, pszMessage, EBoxKind::Warning);
}

void CMainWnd::TellLeftOut(const CSong& song) {
    const std::string strLeftOut = CBankFile::LeftOutMessage(song);
    if (!strLeftOut.empty())
        ShowMessageBox(this, strLeftOut, EBoxKind::Warning);
}

void CMainWnd::OnSaveSong() {
    const std::optional<std::string> chosen = ChooseSongFile(this, SaveSongRequest(m_strSongPath));
    if (!chosen)
        return;
    const std::string strPath = CBankFile::FixExtension(*chosen);
    // The dialog asked about replacing the name it was given; a different name, once fixed up,
    // may be another song.
    if (strPath != *chosen && FileExists(strPath) &&
        ShowMessageBox(this, strPath + kReplaceQuestion, EBoxKind::Question) != EAnswer::Yes)
        return;
    if (!WriteSong(strPath))
        ShowMessageBox(this, kSaveSongFailure, EBoxKind::Error);
}

bool CMainWnd::WriteSong(const std::string& strPath) {
    const std::vector<CLoop*> loops = m_sequencer.Bank().Loops();
    try {
        CBankFile::Save(strPath, *CBankFile::TypeOfName(strPath), m_sequencer.Tempo(),
                        m_sequencer.OutChannel(), m_sequencer.Program(), loops);
    } catch (const CSystemError&) {
        return false;
    }
    MarkSavedAs(strPath);
    return true;
}
