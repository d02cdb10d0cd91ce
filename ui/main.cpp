// Vortiplex: the command line, then one application object, one main window, Qt's event loop.
#include "platform/system/MidiBackend.h"
#include "ui/CommandLine.h"
#include "ui/DisplayGuard.h"
#include "ui/SequencerApp.h"

#include <QApplication>

#include <csignal>
#include <cstdlib>
#include <optional>

int main(int argc, char** argv) {
    // A file that grows past the size limit of the user's shell (ulimit -f) fails to be written,
    // as on a full disk, and the save or the autosave says so; the signal's default would end
    // the program and lose the work.
    std::signal(SIGXFSZ, SIG_IGN);
    // Read before the toolkit starts: what needs no window needs no display either.
    const CCommandLine commandLine({argv, argv + argc});
    if (!commandLine.ShouldStartWindow())
        return commandLine.RunWithoutWindow();
    if (!commandLine.JackName().empty())
        SetMidiClientName(commandLine.JackName());
    PrepareQtApplication();
    std::optional<QApplication> app;
    {
        const CDisplayGuard guard;
        app.emplace(argc, argv);
    }
    CSequencerApp theApp;
    // A session names the JACK client, so it comes before any device is opened.
    theApp.JoinSession(std::getenv("NSM_URL"), argv[0]);
    theApp.SetStartSong(commandLine.SongPath());
    if (!theApp.InitInstance())
        return CCommandLine::kCannotStart;
    return QApplication::exec();
}
