// Vortiplex: one application object, one main window, Qt's event loop.
#include "ui/CommandLine.h"
#include "ui/ConvertCommand.h"
#include "ui/SequencerApp.h"

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // A conversion needs no window, and so no display: it runs before the toolkit starts.
    const std::vector<std::string> arguments(argv, argv + argc);
    if (CConvertCommand::IsAsked(arguments)) {
        std::string message;
        const int nStatus = CConvertCommand::Run(arguments, message);
        std::fputs(message.c_str(), stderr);
        return nStatus;
    }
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
