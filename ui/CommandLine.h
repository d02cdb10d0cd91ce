// What the program is told when it starts, read before the toolkit starts, so that what needs no
// window (the usage, the version, a conversion, a mistake) works with no display at all. At most
// one song file, opened once the main window is there (the desktop entry's %f when a song or a
// MIDI file is opened from the file manager), and the JACK client's name. Paths are taken as
// given, never expanded or run. The toolkit's own options (-platform NAME, -style NAME, ...) are
// passed over: the application object takes them.
//
// The program's main thread, before any toolkit object exists; needs none.
#pragma once

#include <string>
#include <vector>

class CCommandLine {
public:
    static constexpr int kCannotStart = 1; // exit status when the window cannot be had
    static constexpr int kUsageError = 2;  // exit status for an option the program does not know

    // The arguments as main is given them, the program's name first.
    explicit CCommandLine(const std::vector<std::string>& arguments);

    // False when the program does its work without a window: prints Message() and ends with
    // ExitCode(), or converts (IsConversion).
    bool ShouldStartWindow() const { return m_bStartWindow; }
    // What it does then, writing to the standard output and error; the exit status.
    int RunWithoutWindow() const;

    // Help and version (status 0, on stdout) or a mistake (status 2, on stderr).
    int ExitCode() const { return m_nExitCode; }
    const std::string& Message() const { return m_message; }
    bool IsConversion() const { return m_bConversion; }
    // In the file system's own encoding; empty when none was given.
    const std::string& SongPath() const { return m_songPath; }
    // The JACK client's name asked for; empty for the default.
    const std::string& JackName() const { return m_jackName; }

    // The one line that says a start found no display.
    static const char* NoDisplayMessage();

private:
    // Each reads the argument at nIndex (and its value, moving nIndex past it); false once the
    // command line is decided.
    bool ReadOption(const std::vector<std::string>& arguments, std::size_t& nIndex);
    bool ReadJackName(const std::vector<std::string>& arguments, std::size_t& nIndex,
                      const std::string& option);
    void Print(const std::string& text);
    void Refuse(const std::string& why);

    bool m_bStartWindow = true;
    bool m_bConversion = false;
    int m_nExitCode = 0;
    std::string m_message;
    std::string m_songPath;
    std::string m_jackName;
    std::vector<std::string> m_arguments; // for a conversion
};
