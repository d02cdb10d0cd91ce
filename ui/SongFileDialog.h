// The file dialogs of Open and Save: "Open song" and "Save song", over the main window, starting
// in the folder of the last song opened or saved (else the home folder), song files and Standard
// MIDI Files (.mid and .midi) as their two types, song files first. Save starts with the last
// song's name under that song's own type and asks before it replaces a file; a name typed without
// an extension takes the chosen type's.
//
// The toolkit's dialog, or the presenter a test installs in its place. User-interface thread
// only.
#pragma once

#include <QStringList>

#include <optional>
#include <string>

class QWidget;

// What a file dialog is asked to show.
struct SongFileRequest {
    bool bOpen = true;
    QString strTitle;
    // The folder it starts in, and for Save the name it offers (empty: none).
    QString strFolder;
    QString strFileName;
    QStringList filters;
    QString strSelectedFilter;
};

// The request for Open or Save after the song at strLastSong (empty: none yet).
SongFileRequest OpenSongRequest(const std::string& strLastSong);
SongFileRequest SaveSongRequest(const std::string& strLastSong);
// The path chosen, in the file system's encoding; nothing for a cancel.
std::optional<std::string> ChooseSongFile(QWidget* pParent, const SongFileRequest& request);

// Who puts the dialogs to the user. The program installs none; one installed takes every dialog
// until the one before is put back.
class ISongFileDialogPresenter {
public:
    virtual std::optional<std::string> Choose(QWidget* pParent, const SongFileRequest& request) = 0;

protected:
    ~ISongFileDialogPresenter() = default;
};

ISongFileDialogPresenter* SetSongFileDialogPresenter(ISongFileDialogPresenter* pPresenter);
