// Vortiplex: one application object, one main window, Qt's event loop.
#include "platform/windowing/UiThread.h"
#include "ui/SequencerApp.h"

#include <QApplication>

int main(int argc, char** argv) {
    PrepareQtApplication();
    QApplication app(argc, argv);
    CSequencerApp theApp;
    if (!theApp.InitInstance())
        return 1;
    return QApplication::exec();
}
