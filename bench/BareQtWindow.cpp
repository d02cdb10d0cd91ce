// The reference for startup_bench: a process that shows one plain 512 x 350 Qt window and
// reports its first paint and idle memory the same way startup_probe does.
#include "ProbeReport.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <fstream>
#include <string>

namespace {
class CBare : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Qt::darkGray);
        if (m_bPainted)
            return;
        m_bPainted = true;
        ReportFirstPaint();
    }

private:
    bool m_bPainted = false;
};
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    CBare window;
    window.resize(512, 350);
    window.show();
    return QApplication::exec();
}
