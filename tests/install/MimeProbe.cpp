// Prints the MIME type the desktop gives a file, by its name and content together and by its
// content alone, as the file manager would find it. XDG_DATA_DIRS says where the types are.
//
//     vx_mime_probe FILE
#include <QCoreApplication>
#include <QMimeDatabase>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vx_mime_probe FILE\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QMimeDatabase db;
    std::printf("%s %s\n", qPrintable(db.mimeTypeForFile(path).name()),
                qPrintable(db.mimeTypeForFile(path, QMimeDatabase::MatchContent).name()));
    return 0;
}
