// Files dropped on the window from a file manager: a song file or a Standard MIDI File opens as
// the Open command opens the file it is given.
#include "ui/MainWnd.h"

#include "file/BankFile.h"
#include "ui/FileDropTarget.h"
#include "ui/MessageBox.h"

namespace {
constexpr const char* kDropOneFile =
    "Drop one file at a time: a Vortiplex song file or a Standard MIDI File.";
constexpr const char* kDropOtherType =
    "Vortiplex opens only its own song files and Standard MIDI Files.";
} // namespace

void CMainWnd::AcceptDroppedFiles() {
    m_pDropTarget = std::make_unique<CFileDropTarget>(
        *this, [this](const std::vector<std::string>& paths, bool bAllLocal) {
            OnFilesDropped(paths, bAllLocal);
        });
}

void CMainWnd::OnFilesDropped(const std::vector<std::string>& paths, bool bAllLocal) {
    if (paths.size() > 1) {
        ShowMessageBox(this, kDropOneFile, EBoxKind::Warning);
        return;
    }
    // Told by what the file holds, as Open tells it, whatever its name.
    if (!bAllLocal || paths.empty() || !CBankFile::TypeOfContent(paths.front())) {
        ShowMessageBox(this, kDropOtherType, EBoxKind::Warning);
        return;
    }
    if (ConfirmOpen())
        OpenSong(paths.front());
}
