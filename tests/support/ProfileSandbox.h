// A test's own settings: while one lives, the program's settings (QSettings, as ui/Settings.h
// opens them) are kept in a fresh temporary directory, laid out as the real ones are
// (<directory>/Tolvenmarck/Vortiplex.conf), and removed with the sandbox. Sandboxes nest; the
// innermost one is used.
//
// User-interface thread only.
#pragma once

#include <QTemporaryDir>

#include <string>

class CProfileSandbox final {
public:
    CProfileSandbox();
    ~CProfileSandbox();
    CProfileSandbox(const CProfileSandbox&) = delete;
    CProfileSandbox& operator=(const CProfileSandbox&) = delete;

    std::string Directory() const;
    // The program's settings file in the sandbox.
    std::string FileName() const;
    // The welcome text switched off, as "Don't show this again" leaves it.
    void SwitchOffWelcome() const;

private:
    QTemporaryDir m_dir;
    QString m_strPrevious;
};
