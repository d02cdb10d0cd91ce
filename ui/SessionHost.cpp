#include "ui/SessionHost.h"

#include "core/InvalidFileError.h"
#include "file/BankFile.h"
#include "platform/system/MidiBackend.h"
#include "platform/system/SystemError.h"
#include "ui/MainWnd.h"
#include "ui/Settings.h"

#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <utility>

namespace {

constexpr const char* kProgramName = "Vortiplex";
// Whether the window was shown when the session last saw it: 1 shown, 0 hidden.
constexpr IntSetting kWindowShown{"Session", "WindowShown", 1, 0, 1};

constexpr const char* kNotReady = "Vortiplex is still starting: its window is not there yet.";
constexpr const char* kSaveFailure = "The song could not be saved: the disk may be full, or the "
                                     "session's folder not writable.";

void Say(const std::string& text) {
    std::fprintf(stderr, "vortiplex: %s\n", text.c_str());
}

} // namespace

std::unique_ptr<CSessionHost> CSessionHost::Join(const std::string& url,
                                                 const std::string& executable,
                                                 std::chrono::milliseconds answerLimit) {
    std::unique_ptr<CSessionHost> pHost(new CSessionHost);
    std::string why = "no wake-up for the user-interface thread";
    // The client's requests run on this thread, in Qt's event loop, in the order they came.
    CUiJobQueue& jobs = pHost->m_jobs;
    const CNsmClient::Post post = [&jobs](CNsmClient::Job job) { jobs.Post(std::move(job)); };
    if (jobs.CanWake())
        pHost->m_pClient = CNsmClient::Announce(url, {kProgramName, kCapabilities, executable},
                                                *pHost, post, why, answerLimit);
    if (!pHost->m_pClient) {
        Say("going on without a session: NSM_URL " + url + " cannot be used: " + why);
        return nullptr;
    }
    pHost->WaitForOpen(answerLimit + kWaitMargin);
    if (!pHost->m_bOpen) {
        Say("going on without a session: " +
            (pHost->m_strWhyNot.empty() ? std::string("none opened in time") : pHost->m_strWhyNot));
        return nullptr;
    }
    return pHost;
}

// After the window: its end has written the settings into the session's folder.
CSessionHost::~CSessionHost() {
    if (m_bOpen)
        CSettings::KeepIn({});
}

void CSessionHost::WaitForOpen(std::chrono::milliseconds limit) {
    QEventLoop loop;
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    m_pWaiting = &loop;
    if (!m_bDecided)
        loop.exec();
    m_pWaiting = nullptr;
}

void CSessionHost::StopWaiting() {
    m_bDecided = true;
    if (m_pWaiting)
        m_pWaiting->quit();
}

std::string CSessionHost::SongPath() const {
    return (std::filesystem::path(m_strFolder) / kSongFile).string();
}

bool CSessionHost::ShowsWindowAtStart() const {
    return CSettings().Read(kWindowShown) == 1;
}

void CSessionHost::Attach(CMainWnd& wnd) {
    m_pWnd = &wnd;
    wnd.JoinSession(*this, SongPath(), m_song ? &*m_song : nullptr);
}

void CSessionHost::WindowReady() {
    m_bWindowReady = true;
    m_song.reset();
    m_pClient->SetGuiShown(m_pWnd->isVisible());
    m_pClient->SetDirty(m_pWnd->IsModified());
}

void CSessionHost::SetModified(bool bModified) {
    m_pClient->SetDirty(bModified);
}

bool CSessionHost::HidesOnClose() const {
    return m_pClient->ServerHas(":optional-gui:");
}

// Everything that can refuse the session first: nothing of the program's changes until the
// session is taken.
SNsmReply CSessionHost::Open(const SNsmOpen& open) {
    namespace fs = std::filesystem;
    // The JACK client is to be found under the client id again, so a name JACK cannot take is no
    // session.
    if (const std::optional<std::string> fault = MidiClientNameFault(open.clientId))
        return Refuse(kNsmErrGeneral, "The client id cannot name the JACK client: " + *fault + ".");
    const fs::path folder(open.path);
    std::error_code error;
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder))
        return Refuse(kNsmErrCreateFailed, "The session's folder " + open.path +
                                               " could not be made: " + error.message() + ".");
    const fs::path song = folder / kSongFile;
    if (fs::exists(song, error)) {
        // A song that cannot be read is refused, not replaced: a save would write over it.
        try {
            m_song = CBankFile::Open(song.string());
        } catch (const CInvalidFileError& invalid) {
            return Refuse(kNsmErrBadProject, song.string() + ": " + invalid.what());
        } catch (const CSystemError&) {
            return Refuse(kNsmErrBadProject, song.string() + " could not be read.");
        }
    }
    // A new session starts from the user's own settings: the devices, the texts switched off.
    const fs::path settings = folder / kSettingsFile;
    if (!fs::exists(settings, error))
        fs::copy_file(CSettings().FileName(), settings, error);
    CSettings::KeepIn(settings.string());
    SetMidiClientName(open.clientId);
    m_strFolder = open.path;
    m_bOpen = true;
    StopWaiting();
    return SNsmReply::Done("Opened " + open.path + ".");
}

SNsmReply CSessionHost::Refuse(int nCode, std::string why) {
    m_strWhyNot = "the session's open was refused: " + why;
    m_song.reset();
    StopWaiting();
    return SNsmReply::Failed(nCode, std::move(why));
}

SNsmReply CSessionHost::Save() {
    if (!m_bWindowReady)
        return SNsmReply::Failed(kNsmErrNotNow, kNotReady);
    if (!m_pWnd->SaveInSession(SongPath()))
        return SNsmReply::Failed(kNsmErrGeneral, kSaveFailure);
    return SNsmReply::Done("Saved.");
}

void CSessionHost::ShowGui(bool bShow) {
    if (!m_bWindowReady)
        return;
    if (bShow) {
        m_pWnd->show();
        m_pWnd->raise();
        m_pWnd->activateWindow();
    } else {
        m_pWnd->hide();
    }
    // Kept at once: the next start in this session shows the window as it is now.
    CSettings().Write(kWindowShown, m_pWnd->isVisible() ? 1 : 0);
    m_pClient->SetGuiShown(m_pWnd->isVisible());
}

void CSessionHost::NoSession(const std::string& why) {
    m_strWhyNot = why;
    StopWaiting();
}
