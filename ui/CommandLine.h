// What the program is told when it starts: at most one song file, opened once the main window is
// there (the desktop entry's %f when a song is opened from the file manager). The path is taken
// as given, never expanded or run.
//
// User-interface thread, after the application object has taken Qt's own options.
#pragma once

#include <QStringList>

#include <string>

class CCommandLine {
public:
    static constexpr int kUsageError = 2; // exit status for an option the program does not know

    // The arguments as QCoreApplication::arguments gives them, the program's name first.
    explicit CCommandLine(const QStringList& arguments);

    // False when the program should print Message() and end with ExitCode() at once: on stdout
    // for help asked for (status 0), on stderr for a mistake (status 2).
    bool ShouldRun() const { return m_bRun; }
    int ExitCode() const { return m_nExitCode; }
    const std::string& Message() const { return m_message; }
    // In the file system's own encoding; empty when none was given.
    const std::string& SongPath() const { return m_songPath; }

private:
    bool m_bRun = true;
    int m_nExitCode = 0;
    std::string m_message;
    std::string m_songPath;
};
