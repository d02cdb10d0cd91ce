// The per-user settings: QSettings under organisation = the company key "Tolvenmarck" and
// application = the title (on Linux ~/.config/Tolvenmarck/Vortiplex.conf), integers and texts by
// section and value name; in a session manager's session, a file of the session's in the same
// format (KeepIn).
//
// The file may have been edited by hand, so an integer is read strictly: a value that is not one
// whole decimal number within the setting's range (too large for it, negative where it cannot be,
// a word, a fraction, a list, empty) is taken as the setting's default, never as some other
// number that the text would wrap or round to.
//
// User-interface thread only.
#pragma once

#include <climits>
#include <memory>
#include <optional>
#include <string>

class QSettings;
class QVariant;

struct IntSetting {
    const char* pszSection;
    const char* pszEntry;
    int nDefault;
    int nMin = INT_MIN;
    int nMax = INT_MAX;
};

struct TextSetting {
    const char* pszSection;
    const char* pszEntry;
};

class CSettings {
public:
    static constexpr const char* kCompany = "Tolvenmarck";

    CSettings();
    ~CSettings();
    CSettings(const CSettings&) = delete;
    CSettings& operator=(const CSettings&) = delete;

    int Read(const IntSetting& setting) const;
    // Empty when it is missing.
    std::string Read(const TextSetting& setting) const;
    // Written through to the file at once; false when it could not be written.
    bool Write(const IntSetting& setting, int nValue);
    bool Write(const TextSetting& setting, const std::string& strValue);

    // The file the settings live in.
    std::string FileName() const;
    // Every CSettings made from now on keeps the settings in strFile (a session's); empty: the
    // user's own again.
    static void KeepIn(std::string strFile);

    // The whole number a stored value is, when it is one: decimal digits with an optional sign,
    // nothing else, within 64 bits.
    static std::optional<long long> WholeNumber(const QVariant& value);

private:
    std::unique_ptr<QSettings> m_pSettings;
};
