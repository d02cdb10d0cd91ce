#include "ui/Settings.h"

#include "ui/StringTable.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QString>
#include <QVariant>

namespace {

// Set at start, before the window reads any setting; read on the user-interface thread.
std::string g_strSettingsFile;

// The user's own file, or the one KeepIn named, in the same format (QSettings' native format on
// this system is its INI format).
std::unique_ptr<QSettings> OpenSettings() {
    if (!g_strSettingsFile.empty())
        return std::make_unique<QSettings>(QFile::decodeName(g_strSettingsFile.c_str()),
                                           QSettings::IniFormat);
    return std::make_unique<QSettings>(QString::fromLatin1(CSettings::kCompany),
                                       QString::fromStdString(AppTitle()));
}

// The section and value name as one settings key: the section is the group.
QString Key(const char* pszSection, const char* pszEntry) {
    return QString::fromUtf8(pszSection) + u'/' + QString::fromUtf8(pszEntry);
}

} // namespace

CSettings::CSettings() : m_pSettings(OpenSettings()) {}

void CSettings::KeepIn(std::string strFile) {
    g_strSettingsFile = std::move(strFile);
}

CSettings::~CSettings() = default;

std::optional<long long> CSettings::WholeNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::QString:
        break;
    default:
        // A list ("1, 2"), bytes, or anything else the file's syntax makes of the text.
        return std::nullopt;
    }
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = value.toString();
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool bFits = false;
    const long long nValue = text.toLongLong(&bFits);
    return bFits ? std::optional<long long>(nValue) : std::nullopt;
}

int CSettings::Read(const IntSetting& setting) const {
    const std::optional<long long> nValue =
        WholeNumber(m_pSettings->value(Key(setting.pszSection, setting.pszEntry)));
    if (!nValue || *nValue < setting.nMin || *nValue > setting.nMax)
        return setting.nDefault;
    return static_cast<int>(*nValue);
}

std::string CSettings::Read(const TextSetting& setting) const {
    return m_pSettings->value(Key(setting.pszSection, setting.pszEntry)).toString().toStdString();
}

bool CSettings::Write(const IntSetting& setting, int nValue) {
    m_pSettings->setValue(Key(setting.pszSection, setting.pszEntry), nValue);
    m_pSettings->sync();
    return m_pSettings->status() == QSettings::NoError;
}

bool CSettings::Write(const TextSetting& setting, const std::string& strValue) {
    m_pSettings->setValue(Key(setting.pszSection, setting.pszEntry),
                          QString::fromStdString(strValue));
    m_pSettings->sync();
    return m_pSettings->status() == QSettings::NoError;
}

std::string CSettings::FileName() const {
    return QFile::encodeName(m_pSettings->fileName()).toStdString();
}
