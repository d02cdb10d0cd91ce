// The application object: its title, and the per-user profile where its settings live.
//
// The profile is QSettings under organisation = the registry key and application = the title
// (on Linux ~/.config/Tolvenmarck/Vortiplex.conf), holding integers and texts by section and value
// name. Before SetRegistryKey there is no organisation, and the profile is named by the title
// alone. Where a profile location is installed (ProfileLocation.h), the profile is the file it
// names instead.
//
// User-interface thread only.
#pragma once

#include "platform/system/WinTypes.h"

#include <string>

class CWinApp {
public:
    // pszAppName null: the title comes from the string table (string 57344).
    explicit CWinApp(const char* pszAppName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The application's start: TRUE to go on running.
    virtual BOOL InitInstance();

    void SetRegistryKey(const char* pszRegistryKey);
    // Controls always look as the toolkit draws them; kept for the start-up's sake.
    void Enable3dControls() {}

    // The value, or nDefault when it is missing or holds no whole number.
    int GetProfileInt(const char* pszSection, const char* pszEntry, int nDefault);
    // Written through to the profile's file at once; FALSE when it cannot be written.
    BOOL WriteProfileInt(const char* pszSection, const char* pszEntry, int nValue);
    // Text values, UTF-8; the default when the value is missing.
    std::string GetProfileString(const char* pszSection, const char* pszEntry,
                                 const std::string& strDefault);
    BOOL WriteProfileString(const char* pszSection, const char* pszEntry,
                            const std::string& strValue);

    // The standard help command, which the F1 key gives in any window of the program: the
    // contents of the help file named after the title ("<title>.hlp").
    virtual void OnHelp();

    const std::string& AppName() const { return m_strAppName; }
    // The file the profile lives in now.
    std::string ProfileFileName() const;

private:
    std::string m_strAppName;
    std::string m_strRegistryKey;
};

// The application object, or null when there is none.
CWinApp* AfxGetApp();
