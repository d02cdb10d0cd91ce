/*
 * Points Qt's per-user settings path at the given folder, deletes the settings file and writes one
 * flag afresh.
 */
#include "tools/BuildProfile.h"

#include "ui/Settings.h"
#include "ui/StringTable.h"

#include <QDir>
#include <QFile>
#include <QSettings>

CBuildProfile::CBuildProfile(const std::string& strFolder) {
    const QString folder = QString::fromStdString(strFolder);
    QDir().mkpath(folder);
    // Qt applies this path only to QSettings objects constructed afterwards, so it comes before
    // either CSettings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    CSettings settings;
    QFile::remove(QString::fromStdString(settings.FileName()));
    const std::string strWelcome = std::to_string(kWelcomeTextId);
    m_bOk = CSettings().Write(IntSetting{"One-shot information", strWelcome.c_str(), 0}, 1);
}
