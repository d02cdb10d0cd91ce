/*
 * Keeps track of the current application object and reads and writes its stored settings. Each
 * read or write opens the settings anew through OpenProfile, from the key, title and location held
 * at that moment, so SetRegistryKey and SetProfileLocation act from the next access on and do not
 * move values already stored. Writes are synced before they report success. The help command
 * passes the title's help file on to WinHelp.
 */
#include "platform/windowing/WinApp.h"

#include "platform/windowing/AppTitle.h"
#include "platform/windowing/FrameWnd.h"
#include "platform/windowing/ProfileLocation.h"
#include "platform/windowing/WinHelp.h"

#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>
#include <utility>

namespace {

CWinApp* g_pApp = nullptr;
const IProfileLocation* g_pProfileLocation = nullptr;

// The section and value name as one settings key: the section is the group.
QString Key(const char* pszSection, const char* pszEntry) {
    return QString::fromUtf8(pszSection ? pszSection : "") + '/' +
           QString::fromUtf8(pszEntry ? pszEntry : "");
}

std::unique_ptr<QSettings> OpenProfile(const std::string& strKey, const std::string& strApp) {
    if (g_pProfileLocation)
        return std::make_unique<QSettings>(
            QString::fromStdString(g_pProfileLocation->FileFor(strKey, strApp)),
            QSettings::IniFormat);
    return std::make_unique<QSettings>(QString::fromStdString(strKey),
                                       QString::fromStdString(strApp));
}

} // namespace

// Returns the location that was in force, so that a caller can put it back afterwards. The pointer
// is kept, not the object: it must outlive its use here, and null brings back the location
// QSettings picks itself.
const IProfileLocation* SetProfileLocation(const IProfileLocation* pLocation) {
    return std::exchange(g_pProfileLocation, pLocation);
}

CWinApp::CWinApp(const char* pszAppName)
    : m_strAppName(pszAppName ? pszAppName : AfxGetAppTitle()) {
    // The object built last is the one AfxGetApp returns.
    g_pApp = this;
}

CWinApp::~CWinApp() {
    // An object that was replaced by a later one must not clear the later one's entry.
    if (g_pApp == this)
        g_pApp = nullptr;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

void CWinApp::SetRegistryKey(const char* pszRegistryKey) {
    m_strRegistryKey = pszRegistryKey ? pszRegistryKey : "";
}

int CWinApp::GetProfileInt(const char* pszSection, const char* pszEntry, int nDefault) {
    const auto pSettings = OpenProfile(m_strRegistryKey, m_strAppName);
    const QVariant value = pSettings->value(Key(pszSection, pszEntry));
    // toInt reports through the flag whether the value converts: a stored text "12" gives 12,
    // while "abc" gives nDefault rather than 0.
    bool bNumber = false;
    const int nValue = value.toInt(&bNumber);
    return value.isValid() && bNumber ? nValue : nDefault;
}

BOOL CWinApp::WriteProfileInt(const char* pszSection, const char* pszEntry, int nValue) {
    const auto pSettings = OpenProfile(m_strRegistryKey, m_strAppName);
    pSettings->setValue(Key(pszSection, pszEntry), nValue);
    // setValue alone may only change memory; syncing first lets status() tell of a failed file
    // write.
    pSettings->sync();
    return pSettings->status() == QSettings::NoError ? TRUE : FALSE;
}

std::string CWinApp::GetProfileString(const char* pszSection, const char* pszEntry,
                                      const std::string& strDefault) {
    const auto pSettings = OpenProfile(m_strRegistryKey, m_strAppName);
    const QVariant value = pSettings->value(Key(pszSection, pszEntry));
    return value.isValid() ? value.toString().toStdString() : strDefault;
}

BOOL CWinApp::WriteProfileString(const char* pszSection, const char* pszEntry,
                                 const std::string& strValue) {
    const auto pSettings = OpenProfile(m_strRegistryKey, m_strAppName);
    pSettings->setValue(Key(pszSection, pszEntry), QString::fromStdString(strValue));
    pSettings->sync();
    return pSettings->status() == QSettings::NoError ? TRUE : FALSE;
}

std::string CWinApp::ProfileFileName() const {
    return OpenProfile(m_strRegistryKey, m_strAppName)->fileName().toStdString();
}

CWinApp* AfxGetApp() {
    return g_pApp;
}

void CWinApp::OnHelp() {
    CWnd* pMain = AfxGetMainWnd();
    const std::string strHelpFile = m_strAppName + ".hlp";
    WinHelp(pMain ? pMain->GetSafeHwnd() : nullptr, strHelpFile.c_str(), HELP_CONTENTS, 0);
}
