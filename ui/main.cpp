// Vortiplex: one application object, one main window, Qt's event loop.
#include "platform/windowing/UiThread.h"
#include "ui/CommandLine.h"
#include "ui/SequencerApp.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    PrepareQtApplication();
    QApplication app(argc, argv);
    const CCommandLine commandLine(QCoreApplication::arguments());
    if (!commandLine.ShouldRun()) {
        std::fputs(commandLine.Message().c_str(), commandLine.ExitCode() ? stderr : stdout);
        return commandLine.ExitCode();
    }
    CSequencerApp theApp;
    theApp.SetStartSong(commandLine.SongPath());
    if (!theApp.InitInstance())
        return 1;
    return QApplication::exec();
}
