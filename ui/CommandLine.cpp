/*
 * Sorts the arguments into one of three outcomes: help, a usage error, or a start with or without
 * a song path. The constructor does all the work and prints nothing; it leaves the text and the
 * exit status for the caller to use.
 */
#include "ui/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>

namespace {
constexpr const char* kUsage =
    "Usage: vortiplex [SONG.Vortiplex]\n"
    "       vortiplex --convert IN OUT\n"
    "A live MIDI loop sequencer. Opens the song file, if one is given.\n"
    "  -h, --help       show this text and end\n"
    "  --convert IN OUT write the song file or Standard MIDI File IN as OUT (.Vortiplex, .mid or\n"
    "                   .midi), with no window, and end\n";
} // namespace

CCommandLine::CCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{"h", "help"});
    parser.addOption(help);
    parser.addPositionalArgument("song", "song file");
    // parse only reports a failure, where process would print and end the program itself. An
    // option not declared above makes it fail, --convert included.
    const bool bParsed = parser.parse(arguments);
    if (bParsed && parser.isSet(help)) {
        m_bRun = false;
        m_message = kUsage;
        return;
    }
    const QStringList songs = parser.positionalArguments();
    // A failed parse is reported even when help was also asked for.
    if (!bParsed || songs.size() > 1) {
        m_bRun = false;
        m_nExitCode = kUsageError;
        m_message = (bParsed ? QStringLiteral("vortiplex: one song file at most")
                             : QStringLiteral("vortiplex: ") + parser.errorText())
                        .toStdString() +
                    "\n" + kUsage;
        return;
    }
    if (!songs.isEmpty())
        m_songPath = QFile::encodeName(songs.front()).toStdString();
}
